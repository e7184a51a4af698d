#include "report/designer/ViewItem.h"

#include "report/core/TfrxBand.h"
#include "report/core/TfrxLineView.h"
#include "report/core/TfrxReportPage.h"
#include "report/designer/ObjectLock.h"
#include "report/designer/ViewPainter.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QPainter>
#include <QPainterPathStroker>
#include <QStyleOptionGraphicsItem>
#include <QtMath>

ViewItem::ViewItem(TfrxView* view, QGraphicsItem* parent) : QGraphicsItem(parent), m_view(view)
{
    setFlags(ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
    // Bands lie under their objects; objects keep file order among themselves.
    setZValue(isBand() ? 0 : 1);
    // A drag moves many objects over many others: each keeps its drawing (laid-out text,
    // symbol) as pixels until its look or the zoom changes, instead of drawing it anew at
    // every mouse move.
    if (!isBand())
        setCacheMode(DeviceCoordinateCache);
    syncFromModel();
}

bool ViewItem::isBand() const
{
    return m_view->kind() == Frx::Kind::Band;
}

bool ViewItem::isLine() const
{
    return m_view->kind() == Frx::Kind::Line;
}

bool ViewItem::isLocked() const
{
    return ObjectLock::isLocked(*m_view);
}

QRectF ViewItem::sceneBox() const
{
    return mapRectToScene(isLine() ? QRectF(QPointF(0, 0), m_size).normalized() : drawnRect());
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
    // Objects that do not print stay in sight, faded.
    setOpacity(m_view->visible() ? 1.0 : 0.35);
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
    const QRectF box = QRectF(QPointF(0, 0), m_size).normalized();
    if (ViewPainter::prepare(*m_view, m_size, &look, &m_lookError)) {
        const bool partial = look.kind == PreparedObject::Kind::Barcode ||
                             look.kind == PreparedObject::Kind::Picture;
        m_drawn = partial ? inkRect(look) : box;
        m_look = std::move(look);
    } else {
        m_drawn = box;
        m_look.reset();
    }
}

QRectF ViewItem::inkRect(const PreparedObject& look) const
{
    const QRectF area = look.rect.normalized().adjusted(-1, -1, 1, 1);
    if (area.isEmpty())
        return look.rect.normalized();
    // Four dots a pixel find the edge to a quarter pixel; the image stays small whatever
    // the box.
    const double scale = qMin(4.0, 2048.0 / qMax(area.width(), area.height()));
    QImage image(qMax(1, qCeil(area.width() * scale)), qMax(1, qCeil(area.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.scale(scale, scale);
        painter.translate(-area.topLeft());
        ViewPainter::paintObject(painter, *m_view, look);
    }
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            left = qMin(left, x);
            right = qMax(right, x);
            top = qMin(top, y);
            bottom = qMax(bottom, y);
        }
    }
    if (right < 0)
        return look.rect.normalized();
    return QRectF(area.left() + left / scale, area.top() + top / scale, (right - left + 1) / scale,
                  (bottom - top + 1) / scale);
}

QRectF ViewItem::drawnRect() const
{
    return m_look ? m_drawn : QRectF(QPointF(0, 0), m_size).normalized();
}

QRectF ViewItem::captionRect() const
{
    if (!isBand())
        return QRectF();
    // Beside the paper's left edge, at the band's top: never over an object.
    const double paperLeft = -scenePos().x();
    const double height = qMax(12.0, qMin(m_size.height(), 14.0));
    return QRectF(paperLeft - ViewPainter::CaptionWidth - 4, 0, ViewPainter::CaptionWidth, height);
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
    if (isBand()) {
        // Empty band space belongs to drawing and the rubber band; the caption chooses it.
    } else if (m_view->kind() == Frx::Kind::Line) {
        QPainterPath line(QPointF(0, 0));
        line.lineTo(QPointF(m_size.width(), m_size.height()));
        QPainterPathStroker stroker;
        stroker.setCapStyle(Qt::FlatCap);
        const double pen = qMax(1.0, static_cast<const TfrxLineView*>(m_view)->lineWidth());
        stroker.setWidth(pen + 2 * LineGrabMargin);
        path = stroker.createStroke(line);
    } else {
        path.addRect(drawnRect());
    }
    if (isBand())
        path.addRect(captionRect());
    if (isSelected()) {
        for (const auto& h : handles())
            path.addRect(handleRect(h.second, 2));
    }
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
        const QColor accent = isLocked() ? QColor(200, 60, 60) : QColor(0, 120, 215);
        painter->setPen(QPen(accent, 0, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        if (!isLine())
            painter->drawRect(isBand() ? box : drawnRect());
        painter->setPen(QPen(accent, 0));
        painter->setBrush(isLocked() ? QBrush(Qt::white) : QBrush(accent));
        for (const auto& h : handles())
            painter->drawRect(handleRect(h.second));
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

QRectF ViewItem::handleRect(const QPointF& centre, double grow)
{
    const double half = HandleSize / 2 + grow;
    return QRectF(centre.x() - half, centre.y() - half, 2 * half, 2 * half);
}

QList<QPair<ViewItem::Handle, QPointF>> ViewItem::handles() const
{
    if (isBand())
        return {{BandBottom, QPointF(m_size.width() / 2, m_size.height())}};
    if (isLine())
        return {{LineStart, QPointF(0, 0)}, {LineEnd, QPointF(m_size.width(), m_size.height())}};
    const QRectF r = drawnRect();
    const QPointF c = r.center();
    return {{TopLeft, r.topLeft()},         {Top, QPointF(c.x(), r.top())},
            {TopRight, r.topRight()},       {Right, QPointF(r.right(), c.y())},
            {BottomRight, r.bottomRight()}, {Bottom, QPointF(c.x(), r.bottom())},
            {BottomLeft, r.bottomLeft()},   {Left, QPointF(r.left(), c.y())}};
}

int ViewItem::handleAt(const QPointF& pos) const
{
    if (!isSelected() || isLocked())
        return -1;
    for (const auto& h : handles()) {
        if (handleRect(h.second, 2).contains(pos))
            return h.first;
    }
    return -1;
}

void ViewItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (handleAt(event->pos())) {
    case TopLeft:
    case BottomRight:
        shape = Qt::SizeFDiagCursor;
        break;
    case TopRight:
    case BottomLeft:
        shape = Qt::SizeBDiagCursor;
        break;
    case Top:
    case Bottom:
    case BandBottom:
        shape = Qt::SizeVerCursor;
        break;
    case Left:
    case Right:
        shape = Qt::SizeHorCursor;
        break;
    case LineStart:
    case LineEnd:
        shape = Qt::CrossCursor;
        break;
    default:
        break;
    }
    setCursor(shape);
    QGraphicsItem::hoverMoveEvent(event);
}
