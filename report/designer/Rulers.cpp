#include "report/designer/Rulers.h"

#include "report/core/FrxTypes.h"

#include <QEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QtMath>

Ruler::Ruler(Qt::Orientation orientation, QGraphicsView& view, QWidget* parent)
    : QWidget(parent), m_orientation(orientation), m_view(view)
{
    if (orientation == Qt::Horizontal)
        setFixedHeight(Thickness);
    else
        setFixedWidth(Thickness);
    // Whatever repaints the page (zoom, scrolling, resizing) repaints the ruler.
    view.viewport()->installEventFilter(this);
}

QSize Ruler::sizeHint() const
{
    return m_orientation == Qt::Horizontal ? QSize(100, Thickness) : QSize(Thickness, 100);
}

void Ruler::setPointer(const QPointF& paperPos)
{
    m_hasPointer = true;
    m_pointerMm = Frx::pxToMm(m_orientation == Qt::Horizontal ? paperPos.x() : paperPos.y());
    update();
}

bool Ruler::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint || event->type() == QEvent::Resize)
        update();
    return QWidget::eventFilter(watched, event);
}

double Ruler::place(double mm) const
{
    const QPointF scene(Frx::mmToPx(mm), Frx::mmToPx(mm));
    const QPointF onViewport = m_view.viewportTransform().map(scene);
    // The ruler lies beside the view: its coordinates start where the view's frame does.
    const QPoint viewportOffset = m_view.viewport()->mapTo(parentWidget(), QPoint(0, 0)) - pos();
    return m_orientation == Qt::Horizontal ? onViewport.x() + viewportOffset.x()
                                           : onViewport.y() + viewportOffset.y();
}

void Ruler::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(245, 245, 245));
    painter.setPen(QColor(90, 90, 90));
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    const bool across = m_orientation == Qt::Horizontal;
    const double length = across ? width() : height();
    const double perMm = place(1) - place(0);
    if (perMm <= 0)
        return;
    // Labels where they fit: every 5, 10 or 50 mm.
    int labelEvery = 5;
    while (labelEvery * perMm < 28)
        labelEvery = labelEvery == 5 ? 10 : labelEvery * 5;
    const int first = qFloor(-place(0) / perMm);
    const int last = qCeil((length - place(0)) / perMm);
    for (int mm = first; mm <= last; ++mm) {
        if (perMm < 3 && mm % 5 != 0)
            continue;
        const double at = place(mm);
        const int tick = mm % labelEvery == 0 ? Thickness - 2 : (mm % 5 == 0 ? 8 : 4);
        if (across)
            painter.drawLine(QPointF(at, Thickness), QPointF(at, Thickness - tick));
        else
            painter.drawLine(QPointF(Thickness, at), QPointF(Thickness - tick, at));
        if (mm % labelEvery == 0) {
            const QString text = QString::number(mm);
            if (across) {
                painter.drawText(QPointF(at + 2, 9), text);
            } else {
                painter.save();
                painter.translate(9, at + 2);
                painter.rotate(90);
                painter.drawText(QPointF(0, 0), text);
                painter.restore();
            }
        }
    }
    if (m_hasPointer) {
        const double at = place(m_pointerMm);
        if (at >= 0 && at <= length) {
            painter.setPen(QPen(QColor(230, 0, 140), 1));
            if (across)
                painter.drawLine(QPointF(at, 0), QPointF(at, Thickness));
            else
                painter.drawLine(QPointF(0, at), QPointF(Thickness, at));
        }
    }
    painter.setPen(QColor(160, 160, 160));
    if (across)
        painter.drawLine(0, Thickness - 1, width(), Thickness - 1);
    else
        painter.drawLine(Thickness - 1, 0, Thickness - 1, height());
}
