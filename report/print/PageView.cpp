#include "report/print/PageView.h"

#include "report/render/PageGeometry.h"
#include "report/render/PagePainter.h"

#include <QPainter>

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
        PageGeometry::pixelSize(m_page->paperSize, PageGeometry::kReportDpi * m_zoom);
    return paper + QSize(2 * kMargin, 2 * kMargin);
}

void PageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Mid));
    if (!m_page)
        return;
    const QSize paper =
        PageGeometry::pixelSize(m_page->paperSize, PageGeometry::kReportDpi * m_zoom);
    const QRect sheet(QPoint(kMargin, kMargin), paper);
    painter.fillRect(sheet, Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setClipRect(sheet);
    painter.translate(sheet.topLeft());
    painter.scale(m_zoom, m_zoom);
    PagePainter::paintPage(painter, *m_page);
}
