#pragma once

#include "report/core/TfrxView.h"

// A shape inside its rectangle: outline by the frame's colour, width and style, inside by
// the fill.
class TfrxShapeView : public TfrxView
{
public:
    explicit TfrxShapeView(const QString& className = QStringLiteral("TfrxShapeView"));
    Frx::Kind kind() const override { return Frx::Kind::Shape; }

    Frx::ShapeKind shapeKind() const;
    void setShapeKind(Frx::ShapeKind k);
    // Corner radius factor of round rectangles (0: the default radius).
    double curve() const { return floatProp(QStringLiteral("Curve"), 0); }

    static const QStringList& shapeNames();
};
