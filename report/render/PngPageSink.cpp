#include "report/render/PngPageSink.h"

#include "report/render/PageGeometry.h"
#include "report/render/PagePainter.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSaveFile>

PngPageSink::PngPageSink(const QString& path, double dpi) : m_path(path), m_dpi(dpi) {}

PngPageSink::~PngPageSink()
{
    abort();
}

QString PngPageSink::pageFileName(const QString& path, int number, int count)
{
    if (count <= 1)
        return path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    return path.left(slash + 1) + base + "-" + QString::number(number) + suffix;
}

bool PngPageSink::addPage(const PreparedPage& page, QString* error)
{
    const QSize size = PageGeometry::pixelSize(page.paperSize, m_dpi);
    if (qint64(size.width()) * size.height() > 400'000'000LL) {
        if (error)
            *error = QStringLiteral("%1 x %2 毫米的页面在%3 dpi下过大")
                         .arg(page.paperSize.width())
                         .arg(page.paperSize.height())
                         .arg(m_dpi);
        return false;
    }
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("内存不足，无法生成%1 x %2像素的页面")
                         .arg(size.width())
                         .arg(size.height());
        return false;
    }
    image.fill(Qt::white);
    const int dotsPerMetre = qRound(m_dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const double scale = m_dpi / PageGeometry::ReportDpi;
        painter.scale(scale, scale);
        PagePainter::paintPage(painter, page);
    }
    const QString temporary = m_path + QStringLiteral(".part%1").arg(m_pages + 1);
    QSaveFile file(temporary);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        if (error)
            *error = QStringLiteral("无法写入%1：%2").arg(temporary, file.errorString());
        return false;
    }
    m_temporary << temporary;
    ++m_pages;
    return true;
}

bool PngPageSink::finish(QString* error)
{
    if (m_temporary.isEmpty()) {
        if (error)
            *error = QStringLiteral("没有可写入%1的页面").arg(m_path);
        return false;
    }
    QStringList done;
    for (int i = 0; i < m_temporary.size(); ++i) {
        const QString target = pageFileName(m_path, i + 1, int(m_temporary.size()));
        QFile::remove(target);
        if (!QFile::rename(m_temporary[i], target)) {
            if (error)
                *error = QStringLiteral("无法写入%1").arg(target);
            for (const QString& f : done)
                QFile::remove(f);
            abort();
            return false;
        }
        done << target;
    }
    m_temporary.clear();
    m_final = done;
    return true;
}

void PngPageSink::abort()
{
    for (const QString& f : std::as_const(m_temporary))
        QFile::remove(f);
    m_temporary.clear();
}
