#pragma once

#include <QGraphicsItem>
#include <QSizeF>

class TfrxView;

// The designer's stand-in for one report object or band: placed at the object's Left/Top
// inside its parent item, drawn after the object's kind. Moving and resizing change only
// the item; the scene writes the result into the model when the mouse is released.
class ViewItem : public QGraphicsItem
{
public:
    static constexpr int Type = UserType + 1;
    static constexpr double HandleSize = 6;

    ViewItem(TfrxView* view, QGraphicsItem* parent);

    int type() const override { return Type; }
    TfrxView* view() const { return m_view; }
    bool isBand() const;

    QSizeF size() const { return m_size; }
    // The item's box in model terms (position relative to its parent).
    QRectF modelRect() const { return QRectF(pos(), m_size); }
    void setModelRect(const QRectF& rect);
    // Takes position and size from the model again.
    void syncFromModel();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    QRectF handleRect() const;

    TfrxView* m_view;
    QSizeF m_size;
    double m_fixedX = 0; // bands keep their Left
    bool m_resizing = false;
    QPointF m_pressPos;
    QSizeF m_pressSize;
};
