#include "report/print/PageView.h"

#include "report/render/PageGeometry.h"
#include "report/render/PagePainter.h"

#include <QPainter>
#include <QWheelEvent>

namespace {
constexpr int kMargin = 10;
}

PageView::PageView(QWidget* parent) : QWidget(parent) {}

void PageView::setPage(const PreparedPage* page)
{
    m_page = page;
    updateGeometry();
    resize(sizeHint());
    update();
}

void PageView::setZoom(double zoom)
{
    m_zoom = qBound(0.25, zoom, 8.0);
    updateGeometry();
    resize(sizeHint());
    update();
}

QSize PageView::sizeHint() const
{
    if (!m_page)
        return {200, 200};
    const QSize paper =
        PageGeometry::pixelSize(m_page->paperSize, PageGeometry::ReportDpi * m_zoom);
    return paper + QSize(2 * kMargin, 2 * kMargin);
}

double PageView::fitZoom(const QSize& area, bool widthOnly) const
{
    if (!m_page)
        return 1.0;
    // The exact paper, not its whole pixels: the sheet drawn at the zoom then never comes out
    // a pixel larger than the room, which would bring up a scroll bar.
    const QSizeF paper = m_page->paperSize / 25.4 * PageGeometry::ReportDpi;
    const double across = (area.width() - 2 * kMargin) / qMax(1.0, paper.width());
    const double down = (area.height() - 2 * kMargin) / qMax(1.0, paper.height());
    return qBound(0.25, widthOnly ? across : qMin(across, down), 8.0);
}

void PageView::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier) || event->angleDelta().y() == 0) {
        event->ignore(); // the scroll area scrolls
        return;
    }
    setZoom(event->angleDelta().y() > 0 ? m_zoom * 1.25 : m_zoom / 1.25);
    event->accept();
    emit zoomedByWheel();
}

void PageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Mid));
    if (!m_page)
        return;
    const QSize paper =
        PageGeometry::pixelSize(m_page->paperSize, PageGeometry::ReportDpi * m_zoom);
    const QRect sheet(QPoint(kMargin, kMargin), paper);
    painter.fillRect(sheet, Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setClipRect(sheet);
    painter.translate(sheet.topLeft());
    painter.scale(m_zoom, m_zoom);
    PagePainter::paintPage(painter, *m_page);
}
