#include "report/core/TfrxView.h"

#include "report/core/FrxValue.h"

namespace {

const QStringList& frameSideNames()
{
    static const QStringList names = {QStringLiteral("ftLeft"), QStringLiteral("ftRight"),
                                      QStringLiteral("ftTop"), QStringLiteral("ftBottom")};
    return names;
}

const QStringList& fontStyleNames()
{
    static const QStringList names = {QStringLiteral("fsBold"), QStringLiteral("fsItalic"),
                                      QStringLiteral("fsUnderline"), QStringLiteral("fsStrikeOut")};
    return names;
}

const QStringList& fillTypeNames()
{
    static const QStringList names = {QStringLiteral("ftBrush"), QStringLiteral("ftGradient"),
                                      QStringLiteral("ftGlass")};
    return names;
}

const QStringList& brushStyleNames()
{
    static const QStringList names = {
        QStringLiteral("bsSolid"),    QStringLiteral("bsClear"),     QStringLiteral("bsHorizontal"),
        QStringLiteral("bsVertical"), QStringLiteral("bsFDiagonal"), QStringLiteral("bsBDiagonal"),
        QStringLiteral("bsCross"),    QStringLiteral("bsDiagCross")};
    return names;
}

const QStringList& gradientStyleNames()
{
    static const QStringList names = {
        QStringLiteral("gsHorizontal"), QStringLiteral("gsVertical"),
        QStringLiteral("gsElliptic"),   QStringLiteral("gsRectangle"),
        QStringLiteral("gsVertCenter"), QStringLiteral("gsHorizCenter")};
    return names;
}

} // namespace

TfrxView::TfrxView(const QString& className) : TfrxComponent(className) {}

const QStringList& TfrxView::frameStyleNames()
{
    static const QStringList names = {QStringLiteral("fsSolid"),      QStringLiteral("fsDash"),
                                      QStringLiteral("fsDot"),        QStringLiteral("fsDashDot"),
                                      QStringLiteral("fsDashDotDot"), QStringLiteral("fsDouble"),
                                      QStringLiteral("fsAltDot"),     QStringLiteral("fsSquare")};
    return names;
}

void TfrxView::setRect(const QRectF& r)
{
    setFloatProp(QStringLiteral("Left"), r.left());
    setFloatProp(QStringLiteral("Top"), r.top());
    setFloatProp(QStringLiteral("Width"), r.width());
    setFloatProp(QStringLiteral("Height"), r.height());
}

Frx::Frame TfrxView::readFrame(const TfrxComponent& c)
{
    Frx::Frame f;
    f.sides = c.bitsProp(QStringLiteral("Frame.Typ"), frameSideNames(), 0);
    f.width = c.floatProp(QStringLiteral("Frame.Width"), 1);
    f.color = c.colorProp(QStringLiteral("Frame.Color"), QColor(0, 0, 0));
    f.style = Frx::FrameStyle(c.enumProp(QStringLiteral("Frame.Style"), frameStyleNames(), 0));
    f.dropShadow = c.boolProp(QStringLiteral("Frame.DropShadow"), false);
    f.shadowWidth = c.floatProp(QStringLiteral("Frame.ShadowWidth"), 4);
    f.shadowColor = c.colorProp(QStringLiteral("Frame.ShadowColor"), QColor(0, 0, 0));
    auto side = [&](const QString& prefix) {
        Frx::FrameLine l;
        l.color = c.colorProp(prefix + QStringLiteral(".Color"), f.color);
        l.style = Frx::FrameStyle(
            c.enumProp(prefix + QStringLiteral(".Style"), frameStyleNames(), int(f.style)));
        l.width = c.floatProp(prefix + QStringLiteral(".Width"), f.width);
        return l;
    };
    f.left = side(QStringLiteral("Frame.LeftLine"));
    f.top = side(QStringLiteral("Frame.TopLine"));
    f.right = side(QStringLiteral("Frame.RightLine"));
    f.bottom = side(QStringLiteral("Frame.BottomLine"));
    return f;
}

void TfrxView::setFrameStyle(Frx::FrameStyle s)
{
    setEnumProp(QStringLiteral("Frame.Style"), frameStyleNames(), int(s));
}

Frx::Fill TfrxView::readFill(const TfrxComponent& c)
{
    Frx::Fill f;
    f.type = Frx::FillType(c.enumProp(QStringLiteral("FillType"), fillTypeNames(), 0));
    if (c.hasProp(QStringLiteral("Fill.BackColor")))
        f.backColor = c.colorProp(QStringLiteral("Fill.BackColor"));
    else if (c.kind() != Frx::Kind::Line)
        f.backColor = c.colorProp(QStringLiteral("Color")); // older files
    f.foreColor = c.colorProp(QStringLiteral("Fill.ForeColor"), QColor(0, 0, 0));
    const QString styleName = c.hasProp(QStringLiteral("Fill.Style"))
                                  ? QStringLiteral("Fill.Style")
                                  : QStringLiteral("BrushStyle");
    f.style = Frx::BrushStyle(c.enumProp(styleName, brushStyleNames(), 0));
    f.gradientStart = c.colorProp(QStringLiteral("Fill.StartColor"), QColor(255, 255, 255));
    f.gradientEnd = c.colorProp(QStringLiteral("Fill.EndColor"), QColor(0, 0, 0));
    f.gradientStyle = c.enumProp(QStringLiteral("Fill.GradientStyle"), gradientStyleNames(), 0);
    return f;
}

void TfrxView::setFillColor(const QColor& c)
{
    if (hasProp(QStringLiteral("Color")) && !hasProp(QStringLiteral("Fill.BackColor")))
        setColorProp(QStringLiteral("Color"), c);
    else
        setColorProp(QStringLiteral("Fill.BackColor"), c);
}

Frx::Font TfrxView::readFont(const TfrxComponent& c, const Frx::Font& base)
{
    Frx::Font f = base;
    if (c.hasProp(QStringLiteral("Font.Name")))
        f.name = c.prop(QStringLiteral("Font.Name"));
    if (c.hasProp(QStringLiteral("Font.Height")))
        f.height = c.intProp(QStringLiteral("Font.Height"), f.height);
    else if (c.hasProp(QStringLiteral("Font.Size")))
        f.height = -qRound(c.floatProp(QStringLiteral("Font.Size"), 10) * 96.0 / 72.0);
    if (c.hasProp(QStringLiteral("Font.Color")))
        f.color = c.colorProp(QStringLiteral("Font.Color"), f.color);
    if (c.hasProp(QStringLiteral("Font.Style"))) {
        const int bits = c.bitsProp(QStringLiteral("Font.Style"), fontStyleNames(), 0);
        f.bold = bits & 1;
        f.italic = bits & 2;
        f.underline = bits & 4;
        f.strikeOut = bits & 8;
    }
    if (c.hasProp(QStringLiteral("Font.Charset")))
        f.charset = c.intProp(QStringLiteral("Font.Charset"), f.charset);
    return f;
}

Frx::Font TfrxView::effectiveFont(const TfrxComponent* c)
{
    if (!c || c->kind() == Frx::Kind::Element)
        return Frx::Font();
    Frx::Font base;
    if (c->kind() != Frx::Kind::Page && c->boolProp(QStringLiteral("ParentFont"), true))
        base = effectiveFont(c->parent());
    return readFont(*c, base);
}

Frx::Font TfrxView::font() const
{
    return effectiveFont(this);
}

void TfrxView::setFont(const Frx::Font& f)
{
    setProp(QStringLiteral("Font.Charset"), QString::number(f.charset));
    setColorProp(QStringLiteral("Font.Color"), f.color);
    setIntProp(QStringLiteral("Font.Height"), f.height);
    setProp(QStringLiteral("Font.Name"), f.name);
    const int bits =
        (f.bold ? 1 : 0) | (f.italic ? 2 : 0) | (f.underline ? 4 : 0) | (f.strikeOut ? 8 : 0);
    setIntProp(QStringLiteral("Font.Style"), bits);
    setParentFont(false);
}
