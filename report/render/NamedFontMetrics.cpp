#include "report/render/NamedFontMetrics.h"

#include <array>

namespace {

struct Entry
{
    const char16_t* name;
    int ascent;  // usWinAscent of the font's OS/2 table
    int descent; // usWinDescent
    int em;      // unitsPerEm of its head table
};

// Figures from the OS/2 and head tables of the fonts the label formats name; a line is laid
// out as usWinAscent + usWinDescent. The Chinese system fonts have an em-square line
// box (220 + 36 of 256 units). The Arial, Times New Roman and Courier New rows agree with
// their metric-compatible Liberation fonts.
constexpr std::array kFonts{
    Entry{u"宋体", 220, 36, 256},
    Entry{u"SimSun", 220, 36, 256},
    Entry{u"新宋体", 220, 36, 256},
    Entry{u"NSimSun", 220, 36, 256},
    Entry{u"黑体", 220, 36, 256},
    Entry{u"SimHei", 220, 36, 256},
    Entry{u"楷体", 220, 36, 256},
    Entry{u"楷体_GB2312", 220, 36, 256},
    Entry{u"KaiTi", 220, 36, 256},
    Entry{u"仿宋", 220, 36, 256},
    Entry{u"仿宋_GB2312", 220, 36, 256},
    Entry{u"FangSong", 220, 36, 256},
    Entry{u"微软雅黑", 2167, 536, 2048},
    Entry{u"Microsoft YaHei", 2167, 536, 2048},
    Entry{u"Microsoft YaHei UI", 2167, 536, 2048},
    Entry{u"Arial", 1854, 434, 2048},
    Entry{u"Times New Roman", 1825, 443, 2048},
    Entry{u"Courier New", 1705, 615, 2048},
    Entry{u"Tahoma", 2049, 423, 2048},
    Entry{u"Verdana", 2059, 430, 2048},
};

} // namespace

bool NamedFontMetrics::lookup(const QString& windowsName, Box* box)
{
    const QString name = windowsName.trimmed();
    for (const Entry& e : kFonts) {
        if (name.compare(QString::fromUtf16(e.name), Qt::CaseInsensitive) == 0) {
            box->ascent = double(e.ascent) / e.em;
            box->descent = double(e.descent) / e.em;
            return true;
        }
    }
    return false;
}
