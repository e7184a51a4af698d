#include "report/designer/ViewItem.h"

#include "report/core/TfrxBand.h"
#include "report/core/TfrxReportPage.h"
#include "report/designer/ViewPainter.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

ViewItem::ViewItem(TfrxView* view, QGraphicsItem* parent) : QGraphicsItem(parent), m_view(view)
{
    setFlags(ItemIsSelectable | ItemIsMovable | ItemIsFocusable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
    // Bands lie under their objects; objects keep file order among themselves.
    setZValue(isBand() ? 0 : 1);
    syncFromModel();
}

bool ViewItem::isBand() const
{
    return m_view->kind() == Frx::Kind::Band;
}

void ViewItem::setModelRect(const QRectF& rect)
{
    prepareGeometryChange();
    m_size = rect.size();
    setPos(rect.topLeft());
}

void ViewItem::syncFromModel()
{
    QRectF r = m_view->rect();
    if (isBand()) {
        // A band spans the printable width whatever its stored width says.
        if (auto* page = static_cast<TfrxBand*>(m_view)->page())
            r.setWidth(page->printableSizePx().width());
    }
    m_fixedX = r.left();
    setModelRect(r);
}

QRectF ViewItem::boundingRect() const
{
    // Lines have no width or height in one direction; the margin keeps them clickable.
    const double m = HandleSize;
    return QRectF(QPointF(0, 0), m_size).normalized().adjusted(-m, -m, m, m);
}

void ViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    Q_UNUSED(option);
    Q_UNUSED(widget);
    painter->save();
    ViewPainter::paint(*painter, *m_view, QRectF(QPointF(0, 0), m_size));
    painter->restore();
    if (isSelected()) {
        painter->setPen(QPen(QColor(0, 120, 215), 0, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(QPointF(0, 0), m_size));
        painter->fillRect(handleRect(), QColor(0, 120, 215));
    }
}

QVariant ViewItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemPositionChange && isBand()) {
        // Bands move up and down only.
        QPointF p = value.toPointF();
        p.setX(m_fixedX);
        return p;
    }
    return QGraphicsItem::itemChange(change, value);
}

QRectF ViewItem::handleRect() const
{
    return QRectF(m_size.width() - HandleSize / 2, m_size.height() - HandleSize / 2, HandleSize,
                  HandleSize);
}

void ViewItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && isSelected() &&
        handleRect().adjusted(-2, -2, 2, 2).contains(event->pos())) {
        m_resizing = true;
        m_pressPos = event->scenePos();
        m_pressSize = m_size;
        event->accept();
        return;
    }
    QGraphicsItem::mousePressEvent(event);
}

void ViewItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_resizing) {
        QGraphicsItem::mouseMoveEvent(event);
        return;
    }
    const QPointF d = event->scenePos() - m_pressPos;
    QSizeF s(qRound(m_pressSize.width() + d.x()), qRound(m_pressSize.height() + d.y()));
    // Lines may be flat in one direction; other objects keep a minimum to stay grabbable.
    const double min = m_view->kind() == Frx::Kind::Line ? 0 : 2;
    s = s.expandedTo(QSizeF(min, min));
    if (isBand())
        s.setWidth(m_size.width());
    prepareGeometryChange();
    m_size = s;
    update();
}

void ViewItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    m_resizing = false;
    QGraphicsItem::mouseReleaseEvent(event);
}

void ViewItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    const bool onHandle =
        isSelected() && handleRect().adjusted(-2, -2, 2, 2).contains(event->pos());
    setCursor(onHandle ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
    QGraphicsItem::hoverMoveEvent(event);
}
