#pragma once

#include <QtGlobal>

#include <span>

// Number operations. Stateless; reached through the shared instance UNumeric.
class TUNumeric
{
public:
    // Smallest / largest element; an empty array yields 0.
    static double MinOfArray(std::span<const double> values);
    static qint64 MinOfArray(std::span<const qint64> values);
    static double MaxOfArray(std::span<const double> values);
    static qint64 MaxOfArray(std::span<const qint64> values);

    // FmtNumeric rounded to DecLength decimals, half away from zero. The value is taken at the
    // 15 significant digits it shows, so 1.005 rounds to 1.01 although its binary form lies
    // just below. A negative DecLength rounds to tens, hundreds, ...; NaN and infinities come
    // back unchanged.
    static double Round(double FmtNumeric, int DecLength);

    static int BoolToInt(bool aBoolValue) { return aBoolValue ? 1 : 0; }
};

inline constexpr TUNumeric UNumeric{};
