#pragma once

#include "report/core/TfrxView.h"

#include <QLineF>

// A line from (Left, Top) to (Left + Width, Top + Height), drawn with the frame's colour,
// width and style.
class TfrxLineView : public TfrxView
{
public:
    explicit TfrxLineView(const QString& className = QStringLiteral("TfrxLineView"));
    Frx::Kind kind() const override { return Frx::Kind::Line; }

    Frx::LineKind lineKind() const;
    QLineF line() const;
    QColor lineColor() const { return frame().color; }
    double lineWidth() const { return frame().width; }
    Frx::FrameStyle lineStyle() const { return frame().style; }
    bool arrowStart() const { return boolProp(QStringLiteral("ArrowStart"), false); }
    bool arrowEnd() const { return boolProp(QStringLiteral("ArrowEnd"), false); }
};
