#include "report/render/PdfPageSink.h"

#include "report/render/DeviceGrid.h"
#include "report/render/PageGeometry.h"
#include "report/render/PagePainter.h"
#include "report/render/PdfTextLayer.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QVariant>

namespace {

// A PDF text string: UTF-16BE with its byte order mark, in hex.
QByteArray pdfText(const QString& text)
{
    QByteArray hex = "<FEFF";
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).toUpper().rightJustified(4, '0');
    return hex + '>';
}

// Gives the written document a new information dictionary with its title, as an update
// appended to the file: the pages stay as they are. The file is the writer's own, so its
// last trailer is plain text near the end.
bool appendTitle(QFile& file, const QString& title, const QString& creator)
{
    const qint64 size = file.size();
    constexpr qint64 Tail = 4096;
    if (!file.seek(qMax<qint64>(0, size - Tail)))
        return false;
    const QString tail = QString::fromLatin1(file.read(Tail));
    const qsizetype at = tail.lastIndexOf(QLatin1String("trailer"));
    if (at < 0)
        return false;
    const QString trailer = tail.mid(at);
    const auto sizeEntry = QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(trailer);
    const auto root =
        QRegularExpression(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)")).match(trailer);
    const auto startXref = QRegularExpression(QStringLiteral("startxref\\s+(\\d+)")).match(trailer);
    if (!sizeEntry.hasMatch() || !root.hasMatch() || !startXref.hasMatch())
        return false;
    const QByteArray number = sizeEntry.captured(1).toLatin1();
    QByteArray update =
        "\n" + number + " 0 obj\n<< /Title " + pdfText(title) + " /Creator " + pdfText(creator) +
        " /Producer " + pdfText(QStringLiteral("Qt " QT_VERSION_STR)) + " /CreationDate (D:" +
        QDateTime::currentDateTimeUtc().toString(u"yyyyMMddHHmmss").toLatin1() + "Z) >>\nendobj\n";
    const qint64 xref = size + update.size();
    update += "xref\n" + number + " 1\n" + QByteArray::number(size + 1).rightJustified(10, '0') +
              " 00000 n \ntrailer\n<< /Size " + QByteArray::number(number.toLongLong() + 1) +
              " /Root " + root.captured(1).toLatin1() + " /Info " + number + " 0 R /Prev " +
              startXref.captured(1).toLatin1() + " >>\nstartxref\n" + QByteArray::number(xref) +
              "\n%%EOF\n";
    return file.seek(size) && file.write(update) == update.size() && file.flush();
}

} // namespace

const QString PdfPageSink::Creator = QStringLiteral("Ferrovane");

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
        m_writer->setCreator(Creator);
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
    const double scale = m_writer->resolution() / PageGeometry::ReportDpi;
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
    if (!PdfTextLayer::mend(m_file.fileName(), error)) {
        QFile::remove(m_file.fileName());
        return false;
    }
    if (m_title != m_writtenTitle) {
        QFile file(m_file.fileName());
        if (!file.open(QIODevice::ReadWrite) || !appendTitle(file, m_title, Creator)) {
            if (error)
                *error = QStringLiteral("无法写入%1的标题").arg(m_file.fileName());
            file.close();
            QFile::remove(m_file.fileName());
            return false;
        }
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
