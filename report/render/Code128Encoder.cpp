#include "report/render/Code128Encoder.h"

#include <array>

namespace {

// Element widths (bar, space, bar, space, bar, space) of symbol values 0..106.
constexpr std::array<const char*, 107> kPatterns{
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232"};
constexpr const char* kStop = "2331112";
constexpr int kCodeC = 99, kCodeB = 100, kFnc1 = 102, kStartA = 103;

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int valueIn(Code128Encoder::Set set, QChar c)
{
    const int u = c.unicode();
    if (set == Code128Encoder::Set::A) {
        if (u >= 0x20 && u <= 0x5f)
            return u - 0x20;
        return u < 0x20 ? u + 64 : -1;
    }
    return u >= 0x20 && u <= 0x7f ? u - 0x20 : -1;
}

int digitRun(const QString& data, qsizetype from)
{
    int n = 0;
    while (from + n < data.size() && isDigit(data[from + n]))
        ++n;
    return n;
}

void append(const char* widths, std::vector<bool>* modules)
{
    bool dark = true;
    for (const char* w = widths; *w; ++w, dark = !dark)
        modules->insert(modules->end(), size_t(*w - '0'), dark);
}

} // namespace

bool Code128Encoder::encode(const QString& data, Set set, bool fnc1, std::vector<bool>* modules)
{
    using S = Set;
    std::vector<int> values;
    if (set == S::C && (data.size() % 2 != 0 || digitRun(data, 0) != data.size()))
        return false;
    if (data.isEmpty())
        return false;
    S current = set;
    if (set == S::Auto)
        current = digitRun(data, 0) >= 4 || digitRun(data, 0) == data.size() ? S::C : S::B;
    values.push_back(kStartA + int(current) - int(S::A));
    if (fnc1)
        values.push_back(kFnc1);
    for (qsizetype i = 0; i < data.size();) {
        if (set == S::Auto) {
            const int run = digitRun(data, i);
            const bool wantC = run >= 4 || (run >= 2 && run == data.size() - i);
            if (wantC && current != S::C) {
                values.push_back(kCodeC);
                current = S::C;
            } else if (current == S::C && run < 2) {
                values.push_back(kCodeB);
                current = S::B;
            }
        }
        if (current == S::C) {
            values.push_back((data[i].unicode() - '0') * 10 + data[i + 1].unicode() - '0');
            i += 2;
            continue;
        }
        const int v = valueIn(current, data[i]);
        if (v < 0)
            return false;
        values.push_back(v);
        ++i;
    }
    int check = values.front();
    for (size_t i = 1; i < values.size(); ++i)
        check += int(i) * values[i];
    values.push_back(check % 103);

    modules->clear();
    for (int v : values)
        append(kPatterns[size_t(v)], modules);
    append(kStop, modules);
    return true;
}
