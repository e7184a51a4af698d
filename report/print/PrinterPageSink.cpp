#include "report/print/PrinterPageSink.h"

#include "report/render/PageGeometry.h"
#include "report/render/PagePainter.h"

#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

PrinterPageSink::PrinterPageSink(QPrinter& printer)
    : m_printer(printer), m_printerSizes(QPrinterInfo(printer).supportedPageSizes())
{
}

// A label whose size equals a standard paper (110 × 230 mm is the Italian envelope) goes to
// the printer system under that paper's name, and a printer whose driver lacks the name
// prints on its default paper instead. Unless the printer lists that paper, the label goes
// as a custom size: Qt names papers by their size in whole points, so the width grows by
// less than a point (0.35 mm) to take it off the standard size.
QPageLayout PrinterPageSink::layoutFor(const QSizeF& paperMm) const
{
    QPageLayout layout = PageGeometry::layoutFor(paperMm);
    const QPageSize standard = layout.pageSize();
    if (standard.id() == QPageSize::Custom)
        return layout;
    for (const QPageSize& listed : m_printerSizes) {
        if (listed.id() == standard.id())
            return layout;
    }
    constexpr double pointsPerMm = 72 / 25.4;
    const double widthPoints = std::floor(paperMm.width() * pointsPerMm + 0.5) + 0.5;
    const QSizeF custom(widthPoints / pointsPerMm + 0.001, paperMm.height());
    layout.setPageSize(QPageSize(custom, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    return layout;
}

PrinterPageSink::~PrinterPageSink()
{
    abort();
}

bool PrinterPageSink::addPage(const PreparedPage& page, QString* error)
{
    const QPageLayout layout = layoutFor(page.paperSize);
    if (!m_painter.isActive()) {
        m_printer.setFullPage(true);
        m_printer.setPageLayout(layout);
        if (!m_painter.begin(&m_printer)) {
            if (error)
                *error = QStringLiteral("无法在打印机“%1”上打印").arg(m_printer.printerName());
            return false;
        }
    } else {
        m_printer.setPageLayout(layout);
        if (!m_printer.newPage()) {
            if (error)
                *error = QStringLiteral("打印机“%1”拒绝了第%2页")
                             .arg(m_printer.printerName())
                             .arg(m_pages + 1);
            return false;
        }
    }
    m_painter.resetTransform();
    const double scale = m_printer.resolution() / PageGeometry::kReportDpi;
    m_painter.scale(scale, scale);
    PagePainter::paintPage(m_painter, page);
    ++m_pages;
    return true;
}

bool PrinterPageSink::finish(QString* error)
{
    if (!m_painter.isActive()) {
        if (error)
            *error = QStringLiteral("没有可打印的页面");
        return false;
    }
    if (!m_painter.end()) {
        if (error)
            *error = QStringLiteral("打印机“%1”未接受打印任务").arg(m_printer.printerName());
        return false;
    }
    return true;
}

void PrinterPageSink::abort()
{
    if (m_painter.isActive()) {
        m_printer.abort();
        m_painter.end();
    }
}
