#include "report/designer/ViewItem.h"

#include "report/core/TfrxBand.h"
#include "report/core/TfrxLineView.h"
#include "report/core/TfrxReportPage.h"
#include "report/designer/ViewPainter.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>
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
    prepareLook();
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
    m_lookSize = QSizeF(-1, -1); // properties may have changed the look
    setModelRect(r);
}

void ViewItem::prepareLook()
{
    if (isBand() || m_lookSize == m_size)
        return;
    prepareGeometryChange();
    m_lookSize = m_size;
    m_lookError.clear();
    PreparedObject look;
    if (ViewPainter::prepare(*m_view, m_size, &look, &m_lookError))
        m_look = std::move(look);
    else
        m_look.reset();
}

QRectF ViewItem::drawnRect() const
{
    const QRectF box = QRectF(QPointF(0, 0), m_size).normalized();
    if (m_look && m_look->kind == PreparedObject::Kind::Barcode)
        return m_look->rect.normalized();
    return box;
}

QRectF ViewItem::captionRect() const
{
    if (!isBand())
        return QRectF();
    // Beside the paper's left edge, at the band's top: never over an object.
    const double paperLeft = -scenePos().x();
    const double height = qMax(12.0, qMin(m_size.height(), 14.0));
    return QRectF(paperLeft - ViewPainter::CaptionWidth - 4, 0, ViewPainter::CaptionWidth,
                  height);
}

QRectF ViewItem::boundingRect() const
{
    // Room for frames drawn across the edge, the resize handle and line caps.
    const double m = HandleSize;
    QRectF r = QRectF(QPointF(0, 0), m_size).normalized().adjusted(-m, -m, m, m);
    if (m_look)
        r |= m_look->rect.normalized().adjusted(-m, -m, m, m);
    if (isBand())
        r |= captionRect();
    return r;
}

QPainterPath ViewItem::shape() const
{
    QPainterPath path;
    if (m_view->kind() == Frx::Kind::Line) {
        QPainterPath line(QPointF(0, 0));
        line.lineTo(QPointF(m_size.width(), m_size.height()));
        QPainterPathStroker stroker;
        stroker.setCapStyle(Qt::FlatCap);
        stroker.setWidth(
            qMax(LineGrabWidth, static_cast<const TfrxLineView*>(m_view)->lineWidth()));
        path = stroker.createStroke(line);
    } else {
        path.addRect(drawnRect());
    }
    if (isBand())
        path.addRect(captionRect());
    if (isSelected())
        path.addRect(grabHandleRect());
    // Overlapping parts must not cancel out.
    path.setFillRule(Qt::WindingFill);
    return path;
}

void ViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    Q_UNUSED(option);
    Q_UNUSED(widget);
    const QRectF box(QPointF(0, 0), m_size);
    painter->save();
    if (isBand()) {
        ViewPainter::paintBand(*painter, *m_view, box);
        ViewPainter::paintBandCaption(*painter, *m_view, captionRect());
    } else if (m_look) {
        ViewPainter::paintObject(*painter, *m_view, *m_look);
    } else {
        ViewPainter::paintPlaceholder(*painter, *m_view, box.normalized(), m_lookError);
    }
    painter->restore();
    if (isSelected()) {
        painter->setPen(QPen(QColor(0, 120, 215), 0, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(isBand() ? box : drawnRect());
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
    if (change == ItemSelectedChange)
        prepareGeometryChange(); // the handle joins or leaves the shape
    return QGraphicsItem::itemChange(change, value);
}

QRectF ViewItem::handleRect() const
{
    const QPointF corner =
        isBand() || m_view->kind() == Frx::Kind::Line ? QPointF(m_size.width(), m_size.height())
                                                      : drawnRect().bottomRight();
    return QRectF(corner.x() - HandleSize / 2, corner.y() - HandleSize / 2, HandleSize,
                  HandleSize);
}

void ViewItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && isSelected() &&
        grabHandleRect().contains(event->pos())) {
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
    prepareLook();
    update();
}

void ViewItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    m_resizing = false;
    QGraphicsItem::mouseReleaseEvent(event);
}

void ViewItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    const bool onHandle = isSelected() && grabHandleRect().contains(event->pos());
    setCursor(onHandle ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
    QGraphicsItem::hoverMoveEvent(event);
}
