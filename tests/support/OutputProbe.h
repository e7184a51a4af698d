#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// Reads produced output back the way a user's tools would: text from a PDF (pdftotext),
// barcodes from a picture (zbarimg), page counts and sizes (pdfinfo).
class OutputProbe
{
public:
    static bool haveTool(const QString& program);
    // Decoded symbols as "TYPE:data" lines; empty when none was found.
    static QStringList decodeBarcodes(const QString& pngPath);
    static QString pdfText(const QString& pdfPath);
    static int pdfPageCount(const QString& pdfPath);
    // Page size of page 1 in millimetres (from the points pdfinfo reports).
    static QSizeF pdfPageSizeMm(const QString& pdfPath, int page = 1);
    // Share of dark pixels (all channels below 128) in rect of image.
    static double darkShare(const QImage& image, const QRect& rect);
    // Lengths of the dark and light runs across row y, from the first dark pixel to the last.
    static QList<int> runLengths(const QImage& image, int y);
    // Page 1 of a PDF as a grey PNG at dpi without smoothing, as a thermal printer's driver
    // rasterises it; the PNG's path, empty when pdftoppm failed.
    static QString rasterisePdf(const QString& pdfPath, int dpi, const QString& pngPathStem);
};
