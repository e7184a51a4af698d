#pragma once

#include <QString>

// Mends the text layer of a PDF written by Qt. A CJK font draws a common ideograph (大, 马)
// and the look-alike radical (⼤, ⻢) with one glyph, and the PDF's character map names the
// radical, so copied or extracted text is not what was printed.
class PdfTextLayer
{
public:
    // Rewrites the file's character maps in place where they name radicals; leaves the
    // file untouched when none does. False with a reason when the file cannot be read.
    static bool mend(const QString& path, QString* error);

    // One character map (ToUnicode stream text); true when it named a radical and *out holds
    // the mended map.
    static bool mendCMap(const QByteArray& cmap, QByteArray* out);

    // The unified ideograph a CJK radical (Radicals Supplement U+2E80-2EFF, Kangxi
    // Radicals U+2F00-2FDF) stands for; any other code point as it is.
    static char32_t unifiedIdeograph(char32_t c);
};
