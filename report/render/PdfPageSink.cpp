#include "report/render/PdfPageSink.h"

#include "report/render/DeviceGrid.h"
#include "report/render/PageGeometry.h"
#include "report/render/PagePainter.h"
#include "report/render/PdfTextLayer.h"

#include <QFile>
#include <QVariant>

PdfPageSink::PdfPageSink(const QString& path) : m_file(path) {}

PdfPageSink::~PdfPageSink()
{
    abort();
}

bool PdfPageSink::addPage(const PreparedPage& page, QString* error)
{
    const QPageLayout layout = PageGeometry::layoutFor(page.paperSize);
    if (!m_writer) {
        if (!m_file.open(QIODevice::WriteOnly)) {
            if (error)
                *error =
                    QStringLiteral("无法写入%1：%2").arg(m_file.fileName(), m_file.errorString());
            return false;
        }
        m_writer = std::make_unique<QPdfWriter>(&m_file);
        m_writer->setCreator(QStringLiteral("Ferrovane"));
        if (!m_title.isEmpty())
            m_writer->setTitle(m_title);
        m_writtenTitle = m_title;
        if (m_dpi > 0) {
            m_writer->setResolution(m_dpi);
            m_writer->setProperty(DeviceGrid::PrinterDotsProperty, true);
        }
        m_writer->setPageLayout(layout);
        if (!m_painter.begin(m_writer.get())) {
            if (error)
                *error = QStringLiteral("无法开始输出PDF文件%1").arg(m_file.fileName());
            abort();
            return false;
        }
    } else {
        m_writer->setPageLayout(layout);
        if (!m_writer->newPage()) {
            if (error)
                *error =
                    QStringLiteral("无法开始%2的第%1页").arg(m_pages + 1).arg(m_file.fileName());
            return false;
        }
    }
    m_painter.resetTransform();
    const double scale = m_writer->resolution() / PageGeometry::kReportDpi;
    m_painter.scale(scale, scale);
    PagePainter::paintPage(m_painter, page);
    ++m_pages;
    return true;
}

bool PdfPageSink::finish(QString* error)
{
    if (!m_writer) {
        if (error)
            *error = QStringLiteral("没有可写入%1的页面").arg(m_file.fileName());
        return false;
    }
    m_painter.end();
    m_writer.reset();
    if (!m_file.commit()) {
        if (error)
            *error = QStringLiteral("无法写入%1：%2").arg(m_file.fileName(), m_file.errorString());
        return false;
    }
    if (!PdfTextLayer::mend(m_file.fileName(), error) ||
        (m_title != m_writtenTitle && !PdfTextLayer::setTitle(m_file.fileName(), m_title, error))) {
        QFile::remove(m_file.fileName());
        return false;
    }
    return true;
}

void PdfPageSink::abort()
{
    if (m_painter.isActive())
        m_painter.end();
    m_writer.reset();
    if (m_file.isOpen())
        m_file.cancelWriting();
    if (m_file.isOpen())
        m_file.commit(); // cancelled: QSaveFile only drops its temporary file
}
