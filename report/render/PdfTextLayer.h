#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Mends the text layer of a PDF written by Qt. A CJK font draws a common ideograph (大, 马)
// and the look-alike radical (⼤, ⻢) with one glyph, and the PDF's character map names the
// radical, so copied or extracted text is not what was printed.
class PdfTextLayer
{
public:
    // Mends the file's character maps where they name radicals, as an update appended to the
    // file; leaves the file untouched when none does. False with a reason when the file
    // cannot be read or written.
    static bool mend(const QString& path, QString* error);

    // One character map (ToUnicode stream text); true when it named a radical and *out holds
    // the mended map.
    static bool mendCMap(const QByteArray& cmap, QByteArray* out);

    // The unified ideograph a CJK radical (Radicals Supplement U+2E80-2EFF, Kangxi
    // Radicals U+2F00-2FDF) stands for; any other code point as it is.
    static char32_t unifiedIdeograph(char32_t c);

private:
    struct Replacement
    {
        int number = 0;
        int generation = 0;
        QByteArray data;
    };
    // The objects the fonts name as their character maps, found by reading the file in
    // slices.
    static bool toUnicodeObjects(const QString& path, QList<QPair<int, int>>* out);
    // Appends the mended maps as an incremental update (new objects, cross-reference section,
    // trailer naming the previous section).
    static bool appendUpdate(const QString& path, const QList<Replacement>& replacements,
                             const QByteArray& trailer);
};
