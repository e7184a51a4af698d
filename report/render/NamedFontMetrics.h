#pragma once

#include <QString>

// Vertical metrics of the fonts label formats name, so text is laid out on the line box
// the format's own font has even when another font draws the glyphs.
class NamedFontMetrics
{
public:
    struct Box
    {
        double ascent = 0;  // baseline below the line's top, in em
        double descent = 0; // line's bottom below the baseline, in em
        double height() const { return ascent + descent; }
    };

    // The named font's line box; false for a name the table does not hold.
    static bool lookup(const QString& windowsName, Box* box);
};
