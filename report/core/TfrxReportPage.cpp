#include "report/core/TfrxReportPage.h"

#include "report/core/FrxValue.h"
#include "report/core/TfrxBand.h"
#include "report/core/TfrxView.h"

TfrxReportPage::TfrxReportPage(const QString& className) : TfrxComponent(className) {}

void TfrxReportPage::setPaperSize(double widthMm, double heightMm, int code)
{
    setFloatProp(QStringLiteral("PaperWidth"), widthMm);
    setFloatProp(QStringLiteral("PaperHeight"), heightMm);
    setIntProp(QStringLiteral("PaperSize"), code);
}

void TfrxReportPage::setMargins(double left, double top, double right, double bottom)
{
    setFloatProp(QStringLiteral("LeftMargin"), left);
    setFloatProp(QStringLiteral("RightMargin"), right);
    setFloatProp(QStringLiteral("TopMargin"), top);
    setFloatProp(QStringLiteral("BottomMargin"), bottom);
}

Frx::Orientation TfrxReportPage::orientation() const
{
    static const QStringList names = {QStringLiteral("poPortrait"), QStringLiteral("poLandscape")};
    return Frx::Orientation(enumProp(QStringLiteral("Orientation"), names, 0));
}

QSizeF TfrxReportPage::paperSizePx() const
{
    return QSizeF(Frx::mmToPx(paperWidth()), Frx::mmToPx(paperHeight()));
}

QSizeF TfrxReportPage::printableSizePx() const
{
    return QSizeF(Frx::mmToPx(paperWidth() - leftMargin() - rightMargin()),
                  Frx::mmToPx(paperHeight() - topMargin() - bottomMargin()));
}

QList<double> TfrxReportPage::columnPositions() const
{
    QList<double> out;
    for (const QString& line : stringListProp(QStringLiteral("ColumnPositions.Text"))) {
        bool ok = false;
        const double v = FrxValue::toFloat(line, &ok);
        if (ok)
            out.append(v);
    }
    return out;
}

QList<TfrxBand*> TfrxReportPage::bands() const
{
    QList<TfrxBand*> out;
    for (const auto& c : children()) {
        if (auto* b = dynamic_cast<TfrxBand*>(c.get()))
            out.append(b);
    }
    return out;
}

TfrxBand* TfrxReportPage::findBand(Frx::BandKind kind) const
{
    for (TfrxBand* b : bands()) {
        if (b->bandKind() == kind)
            return b;
    }
    return nullptr;
}

QList<TfrxView*> TfrxReportPage::objects() const
{
    QList<TfrxView*> out;
    for (const auto& c : children()) {
        auto* v = dynamic_cast<TfrxView*>(c.get());
        if (v && !dynamic_cast<TfrxBand*>(v))
            out.append(v);
    }
    return out;
}

Frx::Frame TfrxReportPage::frame() const
{
    return TfrxView::readFrame(*this);
}

Frx::Fill TfrxReportPage::fill() const
{
    return TfrxView::readFill(*this);
}

Frx::Font TfrxReportPage::font() const
{
    return TfrxView::effectiveFont(this);
}
