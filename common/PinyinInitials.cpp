#include "common/PinyinInitials.h"

#include "common/NarrowCodePage.h"

#include <QByteArray>

namespace {

struct Range
{
    int last; // first number of the range is the previous range's last + 1
    char letter;
};

// Begins at 1601 with 'a'.
constexpr Range ranges[] = {
    {1636, 'a'}, {1832, 'b'}, {2077, 'c'}, {2273, 'd'}, {2301, 'e'}, {2432, 'f'},
    {2593, 'g'}, {2786, 'h'}, {3105, 'j'}, {3211, 'k'}, {3471, 'l'}, {3634, 'm'},
    {3722, 'n'}, {3729, 'o'}, {3857, 'p'}, {4026, 'q'}, {4085, 'r'}, {4389, 's'},
    {4557, 't'}, {4683, 'w'}, {4924, 'x'}, {5248, 'y'}, {5589, 'z'},
};

} // namespace

QChar PinyinInitials::letterFor(int areaPosition)
{
    if (areaPosition < 1601)
        return QChar();
    for (const Range& r : ranges) {
        if (areaPosition <= r.last)
            return QLatin1Char(r.letter);
    }
    return QChar();
}

QString PinyinInitials::of(const QString& text)
{
    QString out;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < n) ? 2 : 1;
        const QString ch = text.mid(i, len);
        i += len;
        const QByteArray bytes = NarrowCodePage::encode(ch);
        const auto b1 = bytes.size() == 2 ? static_cast<unsigned char>(bytes.at(0)) : 0;
        const auto b2 = bytes.size() == 2 ? static_cast<unsigned char>(bytes.at(1)) : 0;
        if (b1 < 0xA1 || b2 < 0xA1) {
            out.append(ch);
            continue;
        }
        const QChar letter = letterFor((b1 - 160) * 100 + (b2 - 160));
        if (!letter.isNull())
            out.append(letter);
    }
    return out;
}
