#include "tests/support/OutputProbe.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QStandardPaths>

namespace {

QString run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

bool OutputProbe::haveTool(const QString& program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

QStringList OutputProbe::decodeBarcodes(const QString& pngPath)
{
    const QString out = run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), pngPath});
    QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

QString OutputProbe::pdfText(const QString& pdfPath)
{
    return run(QStringLiteral("pdftotext"),
               {QStringLiteral("-layout"), pdfPath, QStringLiteral("-")});
}

int OutputProbe::pdfPageCount(const QString& pdfPath)
{
    const QString out = run(QStringLiteral("pdfinfo"), {pdfPath});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QSizeF OutputProbe::pdfPageSizeMm(const QString& pdfPath, int page)
{
    const QString out =
        run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QString::number(page),
                                        QStringLiteral("-l"), QString::number(page), pdfPath});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(out);
    if (!m.hasMatch())
        return {};
    const double toMm = 25.4 / 72.0;
    return QSizeF(m.captured(1).toDouble() * toMm, m.captured(2).toDouble() * toMm);
}

double OutputProbe::darkShare(const QImage& image, const QRect& rect)
{
    const QRect r = rect.intersected(image.rect());
    if (r.isEmpty())
        return 0;
    int dark = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) < 128 && qGreen(p) < 128 && qBlue(p) < 128)
                ++dark;
        }
    }
    return double(dark) / (r.width() * r.height());
}

QList<int> OutputProbe::runLengths(const QImage& image, int y)
{
    const auto dark = [&](int x) { return qGray(image.pixel(x, y)) < 128; };
    int first = 0;
    while (first < image.width() && !dark(first))
        ++first;
    int last = image.width() - 1;
    while (last > first && !dark(last))
        --last;
    QList<int> runs;
    for (int x = first; x <= last;) {
        const bool d = dark(x);
        int n = 0;
        for (; x <= last && dark(x) == d; ++x)
            ++n;
        runs << n;
    }
    return runs;
}

QString OutputProbe::rasterisePdf(const QString& pdfPath, int dpi, const QString& pngPathStem)
{
    QProcess process;
    process.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-aa"),
                   QStringLiteral("no"), QStringLiteral("-aaVector"), QStringLiteral("no"),
                   QStringLiteral("-gray"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                   QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                   QStringLiteral("1"), pdfPath, pngPathStem});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return pngPathStem + QStringLiteral(".png");
}
