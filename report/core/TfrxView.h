#pragma once

#include "report/core/TfrxComponent.h"

#include <QRectF>

// A report object placed on a band or directly on a page. Left/Top are pixels relative to
// the parent band (or to the page's printable area inside the margins); Width/Height pixels.
// Kinds without a typed class of their own (rich text, charts, subreports, ...) are plain
// TfrxView objects: kept and saved, not drawn.
class TfrxView : public TfrxComponent
{
public:
    explicit TfrxView(const QString& className);
    Frx::Kind kind() const override { return Frx::Kind::View; }

    double left() const { return floatProp(QStringLiteral("Left")); }
    double top() const { return floatProp(QStringLiteral("Top")); }
    double width() const { return floatProp(QStringLiteral("Width")); }
    double height() const { return floatProp(QStringLiteral("Height")); }
    QRectF rect() const { return QRectF(left(), top(), width(), height()); }
    void setRect(const QRectF& r);

    bool visible() const { return boolProp(QStringLiteral("Visible"), true); }
    void setVisible(bool v) { setBoolProp(QStringLiteral("Visible"), v); }
    // Printed only on screen when false ("Printable").
    bool printable() const { return boolProp(QStringLiteral("Printable"), true); }

    // Frame.Typ, Frame.Width, Frame.Color, Frame.Style and the per-side overrides.
    Frx::Frame frame() const { return readFrame(*this); }
    void setFrameSides(int sides) { setIntProp(QStringLiteral("Frame.Typ"), sides); }
    void setFrameWidth(double w) { setFloatProp(QStringLiteral("Frame.Width"), w); }
    void setFrameColor(const QColor& c) { setColorProp(QStringLiteral("Frame.Color"), c); }
    void setFrameStyle(Frx::FrameStyle s);

    // Fill.BackColor (older files: Color) and the fill's type and brush.
    Frx::Fill fill() const { return readFill(*this); }
    void setFillColor(const QColor& c);

    // The object's font: its own Font.* properties over its parent's font when ParentFont
    // is on (the default), over the default font (Arial, -13, black).
    Frx::Font font() const;
    void setFont(const Frx::Font& f);
    bool parentFont() const { return boolProp(QStringLiteral("ParentFont"), true); }
    void setParentFont(bool v) { setBoolProp(QStringLiteral("ParentFont"), v); }

    // Data binding: DataSetName names a data source, DataField a field (by its alias).
    QString dataSetName() const { return prop(QStringLiteral("DataSetName")); }
    QString dataField() const { return prop(QStringLiteral("DataField")); }
    void setDataSetName(const QString& v) { setProp(QStringLiteral("DataSetName"), v); }
    void setDataField(const QString& v) { setProp(QStringLiteral("DataField"), v); }

    // Frame and fill of any component (pages carry them too).
    static Frx::Frame readFrame(const TfrxComponent& c);
    static Frx::Fill readFill(const TfrxComponent& c);
    // Font read from any component's Font.* properties over a base font.
    static Frx::Font readFont(const TfrxComponent& c, const Frx::Font& base);
    // The effective font of any component (pages and bands carry fonts too).
    static Frx::Font effectiveFont(const TfrxComponent* c);

    static const QStringList& frameStyleNames();
};
