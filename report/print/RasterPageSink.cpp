#include "report/print/RasterPageSink.h"

#include "report/render/PageGeometry.h"
#include "report/render/PagePainter.h"

#include <QImage>
#include <QPainter>

#include <cups/raster.h>

#include <cstring>
#include <vector>

namespace {

// Pages beyond this many dots are no label; the bound keeps a hostile size from allocating.
constexpr qint64 MaxDots = 200'000'000LL;

} // namespace

RasterPageSink::RasterPageSink(const QString& path, int dpi, int copies)
    : m_file(path), m_dpi(qBound(72, dpi, 2400)), m_copies(qMax(1, copies))
{
}

RasterPageSink::~RasterPageSink()
{
    abort();
}

bool RasterPageSink::open(QString* error)
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = QStringLiteral("无法写入%1：%2").arg(m_file.fileName(), m_file.errorString());
        return false;
    }
    m_raster = cupsRasterOpen(m_file.handle(), CUPS_RASTER_WRITE_COMPRESSED);
    if (!m_raster) {
        if (error)
            *error = QStringLiteral("无法开始输出打印数据%1").arg(m_file.fileName());
        m_file.close();
        return false;
    }
    return true;
}

bool RasterPageSink::addPage(const PreparedPage& page, QString* error)
{
    if (!m_raster && !open(error))
        return false;
    const QSize size = PageGeometry::pixelSize(page.paperSize, m_dpi);
    QImage image;
    if (qint64(size.width()) * size.height() <= MaxDots)
        image = QImage(size, QImage::Format_Grayscale8);
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("%1 x %2 毫米的页面在%3 dpi下过大")
                         .arg(page.paperSize.width())
                         .arg(page.paperSize.height())
                         .arg(m_dpi);
        return false;
    }
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        const double scale = m_dpi / PageGeometry::ReportDpi;
        painter.scale(scale, scale);
        PagePainter::paintPage(painter, page);
    }

    cups_page_header2_t header;
    std::memset(&header, 0, sizeof header);
    header.HWResolution[0] = header.HWResolution[1] = unsigned(m_dpi);
    const double widthPoints = page.paperSize.width() * 72 / 25.4;
    const double heightPoints = page.paperSize.height() * 72 / 25.4;
    header.PageSize[0] = unsigned(qRound(widthPoints));
    header.PageSize[1] = unsigned(qRound(heightPoints));
    header.cupsPageSize[0] = float(widthPoints);
    header.cupsPageSize[1] = float(heightPoints);
    header.ImagingBoundingBox[2] = header.PageSize[0];
    header.ImagingBoundingBox[3] = header.PageSize[1];
    header.NumCopies = unsigned(m_copies);
    header.cupsWidth = unsigned(size.width());
    header.cupsHeight = unsigned(size.height());
    header.cupsBitsPerColor = 1;
    header.cupsBitsPerPixel = 1;
    header.cupsBytesPerLine = (header.cupsWidth + 7) / 8;
    header.cupsColorOrder = CUPS_ORDER_CHUNKED;
    header.cupsColorSpace = CUPS_CSPACE_K;
    header.cupsNumColors = 1;
    if (!cupsRasterWriteHeader2(m_raster, &header)) {
        if (error)
            *error = QStringLiteral("无法写入打印数据%1").arg(m_file.fileName());
        return false;
    }
    // One bit a dot, set for black: a thermal head burns what is darker than mid grey.
    std::vector<unsigned char> row(header.cupsBytesPerLine);
    for (int y = 0; y < image.height(); ++y) {
        std::fill(row.begin(), row.end(), 0);
        const uchar* pixels = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            if (pixels[x] < 128)
                row[size_t(x / 8)] |= uchar(0x80 >> (x % 8));
        }
        if (cupsRasterWritePixels(m_raster, row.data(), unsigned(row.size())) != row.size()) {
            if (error)
                *error = QStringLiteral("无法写入打印数据%1").arg(m_file.fileName());
            return false;
        }
    }
    ++m_pages;
    return true;
}

void RasterPageSink::close()
{
    if (m_raster) {
        cupsRasterClose(m_raster);
        m_raster = nullptr;
    }
}

bool RasterPageSink::finish(QString* error)
{
    if (!m_raster || m_pages == 0) {
        if (error)
            *error = QStringLiteral("没有可打印的页面");
        abort();
        return false;
    }
    close();
    m_file.close();
    if (m_file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("无法写入%1：%2").arg(m_file.fileName(), m_file.errorString());
        return false;
    }
    return true;
}

void RasterPageSink::abort()
{
    close();
    if (m_file.isOpen()) {
        m_file.close();
        m_file.remove();
    }
}
