#pragma once

#include <QString>

// Pinyin initials of Chinese text by GB2312 area-position number (first-level characters,
// 1601 to 5589, are sorted by pinyin). Characters without a two-byte GB2312 code pass
// through unchanged; symbols and second-level characters give nothing.
class PinyinInitials
{
public:
    static QString of(const QString& text);
    // The letter of one area-position number, or a null character when it has none.
    static QChar letterFor(int areaPosition);
};
