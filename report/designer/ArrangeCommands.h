#pragma once

#include <QList>
#include <QRectF>

class TfrxView;

// Lining objects up: align, distribute, same size, centre on the label and the drawing
// order. Positions are compared on the page (a band object's box is offset by its band),
// so objects on different bands line up as seen. Locked objects and bands keep their
// place; the first view given is the reference of align and same size. Each command
// changes only the model; the caller makes it one undoable step.
class ArrangeCommands
{
public:
    enum class Align
    {
        Left,
        Right,
        Top,
        Bottom,
        HorizontalCentre,
        VerticalCentre
    };
    enum class Size
    {
        Width,
        Height,
        Both
    };
    enum class Order
    {
        Front,
        Back,
        Forward,
        Backward
    };

    // To the first object; one object alone aligns to label (page coordinates).
    static void align(const QList<TfrxView*>& views, Align how, const QRectF& label);
    // Equal gaps between the outermost objects (three or more).
    static void distribute(const QList<TfrxView*>& views, Qt::Orientation orientation);
    static void sameSize(const QList<TfrxView*>& views, Size size);
    // The objects as a whole into the middle of label.
    static void centreOnLabel(const QList<TfrxView*>& views, const QRectF& label);
    // Changes the drawing (and file) order among each object's siblings.
    static void reorder(const QList<TfrxView*>& views, Order order);

    // The object's box on the page, normalised (lines may run backwards).
    static QRectF pageBox(const TfrxView& view);
    // Whether the command may move or resize the view.
    static bool movable(const TfrxView& view);

private:
    static void moveTo(TfrxView& view, const QPointF& pageTopLeft);
};
