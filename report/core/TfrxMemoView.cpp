#include "report/core/TfrxMemoView.h"

#include "report/core/FrxValue.h"

#include <QStringDecoder>

namespace {

const QStringList& hAlignNames()
{
    static const QStringList names = {QStringLiteral("haLeft"), QStringLiteral("haRight"),
                                      QStringLiteral("haCenter"), QStringLiteral("haBlock")};
    return names;
}

const QStringList& vAlignNames()
{
    static const QStringList names = {QStringLiteral("vaTop"), QStringLiteral("vaBottom"),
                                      QStringLiteral("vaCenter")};
    return names;
}

const QStringList& formatKindNames()
{
    static const QStringList names = {QStringLiteral("fkText"), QStringLiteral("fkNumeric"),
                                      QStringLiteral("fkDateTime"), QStringLiteral("fkBoolean")};
    return names;
}

} // namespace

TfrxMemoView::TfrxMemoView(const QString& className) : TfrxView(className) {}

QString TfrxMemoView::memoText() const
{
    if (hasProp(QStringLiteral("Text")))
        return prop(QStringLiteral("Text"));
    if (hasProp(QStringLiteral("Memo.UTF8W")))
        return prop(QStringLiteral("Memo.UTF8W"));
    if (hasProp(QStringLiteral("Memo.UTF8"))) {
        const QString raw = prop(QStringLiteral("Memo.UTF8"));
        bool narrow = true;
        for (QChar c : raw)
            narrow = narrow && c.unicode() < 256;
        if (narrow) {
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString decoded = utf8(raw.toLatin1());
            if (!utf8.hasError())
                return decoded;
        }
        return raw;
    }
    return prop(QStringLiteral("Memo.Text"));
}

Frx::HAlign TfrxMemoView::hAlign() const
{
    return Frx::HAlign(enumProp(QStringLiteral("HAlign"), hAlignNames(), 0));
}

Frx::VAlign TfrxMemoView::vAlign() const
{
    return Frx::VAlign(enumProp(QStringLiteral("VAlign"), vAlignNames(), 0));
}

void TfrxMemoView::setHAlign(Frx::HAlign a)
{
    setEnumProp(QStringLiteral("HAlign"), hAlignNames(), int(a));
}

void TfrxMemoView::setVAlign(Frx::VAlign a)
{
    setEnumProp(QStringLiteral("VAlign"), vAlignNames(), int(a));
}

int TfrxMemoView::rotation() const
{
    return ((intProp(QStringLiteral("Rotation"), 0) % 360) + 360) % 360;
}

QPair<QString, QString> TfrxMemoView::expressionDelimiters() const
{
    const QString d = prop(QStringLiteral("ExpressionDelimiters"), QStringLiteral("[,]"));
    const int comma = d.indexOf(u',');
    if (comma <= 0 || comma == d.size() - 1)
        return {QStringLiteral("["), QStringLiteral("]")};
    return {d.left(comma), d.mid(comma + 1)};
}

Frx::DisplayFormat TfrxMemoView::readFormat(const TfrxComponent& c, const QString& prefix)
{
    Frx::DisplayFormat f;
    const QString kind = prefix + QStringLiteral("Kind");
    const QString str = prefix + QStringLiteral("FormatStr");
    const QString dec = prefix + QStringLiteral("DecimalSeparator");
    const QString th = prefix + QStringLiteral("ThousandSeparator");
    f.isSet = c.hasProp(kind) || c.hasProp(str) || c.hasProp(dec) || c.hasProp(th);
    f.kind = Frx::FormatKind(c.enumProp(kind, formatKindNames(), 0));
    f.formatStr = c.prop(str);
    if (c.hasProp(dec))
        f.decimalSeparator = c.prop(dec);
    if (c.hasProp(th))
        f.thousandSeparator = c.prop(th);
    return f;
}

Frx::DisplayFormat TfrxMemoView::displayFormat() const
{
    return readFormat(*this, QStringLiteral("DisplayFormat."));
}

void TfrxMemoView::setDisplayFormat(const Frx::DisplayFormat& f)
{
    const auto setOrRemove = [this](const QString& name, const QString& value) {
        if (value.isEmpty())
            removeProp(name);
        else
            setProp(name, value);
    };
    setOrRemove(QStringLiteral("DisplayFormat.DecimalSeparator"), f.decimalSeparator);
    setOrRemove(QStringLiteral("DisplayFormat.ThousandSeparator"), f.thousandSeparator);
    setProp(QStringLiteral("DisplayFormat.FormatStr"), f.formatStr);
    setEnumProp(QStringLiteral("DisplayFormat.Kind"), formatKindNames(), int(f.kind));
}

QList<Frx::DisplayFormat> TfrxMemoView::formats() const
{
    QList<Frx::DisplayFormat> out;
    const TfrxComponent* list = childElement(QStringLiteral("Formats"));
    if (!list)
        return out;
    for (const auto& item : list->children())
        out.append(readFormat(*item, QString()));
    return out;
}

Frx::DisplayFormat TfrxMemoView::formatFor(int expressionIndex) const
{
    const QList<Frx::DisplayFormat> list = formats();
    if (expressionIndex >= 0 && expressionIndex < list.size() && list.at(expressionIndex).isSet)
        return list.at(expressionIndex);
    return displayFormat();
}
