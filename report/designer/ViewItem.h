#pragma once

#include "report/render/PreparedObject.h"

#include <QGraphicsItem>
#include <QSizeF>
#include <QString>

#include <optional>

class TfrxView;

// The designer's stand-in for one report object or band: placed at the object's Left/Top
// inside its parent item and drawn by the output's own painters. The item reacts to the
// mouse only where the object is drawn (a band also at its caption beside the paper).
// The scene moves and resizes items while the mouse is down and writes the result into the
// model when it is released. Objects have eight handles, lines one at each end, bands one
// at the bottom.
class ViewItem : public QGraphicsItem
{
public:
    static constexpr int Type = UserType + 1;
    static constexpr double HandleSize = 6;
    // A line reacts a little beyond its pen on either side, not where nothing is drawn.
    static constexpr double LineGrabMargin = 0.25;

    ViewItem(TfrxView* view, QGraphicsItem* parent);

    int type() const override { return Type; }
    TfrxView* view() const { return m_view; }
    bool isBand() const;

    QSizeF size() const { return m_size; }
    // The item's box in model terms (position relative to its parent).
    QRectF modelRect() const { return QRectF(pos(), m_size); }
    void setModelRect(const QRectF& rect);
    // Takes position, size and look from the model again.
    void syncFromModel();

    // Where the object is drawn, in item coordinates: the box, or what the output makes of
    // it (a barcode sized by its symbol).
    QRectF drawnRect() const;
    // A band's caption beside the paper, in item coordinates; empty for objects.
    QRectF captionRect() const;

    // Handle centres in item coordinates: objects from top-left clockwise (TopLeft .. Left),
    // lines their start and end, bands their bottom edge.
    enum Handle
    {
        TopLeft,
        Top,
        TopRight,
        Right,
        BottomRight,
        Bottom,
        BottomLeft,
        Left,
        LineStart = 100,
        LineEnd,
        BandBottom
    };
    QList<QPair<Handle, QPointF>> handles() const;
    // The handle under an item point; -1 for none (or when not selected).
    int handleAt(const QPointF& pos) const;
    bool isLine() const;
    // Position and size are kept while the lock is on (the format's move and size
    // restrictions).
    bool isLocked() const;
    // What the output makes of the object at the item's origin; none for bands and for
    // objects the output cannot draw.
    const PreparedObject* look() const { return m_look ? &*m_look : nullptr; }
    // Where the object is drawn, in scene coordinates (what others snap to).
    QRectF sceneBox() const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    static QRectF handleRect(const QPointF& centre, double grow = 0);
    // Prepares the look for the current size when it changed.
    void prepareLook();
    // Where the look puts ink: symbols and pictures need not fill their box.
    QRectF inkRect(const PreparedObject& look) const;

    TfrxView* m_view;
    QSizeF m_size;
    double m_fixedX = 0;                  // bands keep their Left
    std::optional<PreparedObject> m_look; // objects only; none when the output cannot draw it
    QSizeF m_lookSize{-1, -1};
    QRectF m_drawn; // where the look is drawn, in item coordinates
    QString m_lookError;
};
