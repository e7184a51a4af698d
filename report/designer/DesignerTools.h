#pragma once

#include <QSizeF>
#include <QString>

// The drawing tools of the page view. A tool stays armed until one object is drawn: a
// click puts the object's default size at the pointer, a drag draws it that size (a line
// from where the drag started to where it ended, in any direction).
class DesignerTools
{
public:
    enum class Tool
    {
        Select,
        Text,
        Barcode,
        Line,
        Rectangle,
        RoundRectangle,
        Ellipse
    };
    static constexpr int Count = 7;

    static QString caption(Tool tool);
    // Size of a clicked object in report pixels (a line's direction and length).
    static QSizeF defaultSize(Tool tool);
    // Below this screen distance a press and release count as a click.
    static constexpr double ClickDistance = 3;
};
