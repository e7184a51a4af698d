#include "report/print/PrinterPageSink.h"

#include "report/render/PageGeometry.h"
#include "report/render/PagePainter.h"

#include <QPrinter>

PrinterPageSink::PrinterPageSink(QPrinter& printer) : m_printer(printer) {}

PrinterPageSink::~PrinterPageSink()
{
    abort();
}

bool PrinterPageSink::addPage(const PreparedPage& page, QString* error)
{
    const QPageLayout layout = PageGeometry::layoutFor(page.paperSize);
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
