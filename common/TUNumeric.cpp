#include "common/TUNumeric.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

template <typename T> T minOf(std::span<const T> values)
{
    return values.empty() ? T{} : *std::min_element(values.begin(), values.end());
}

template <typename T> T maxOf(std::span<const T> values)
{
    return values.empty() ? T{} : *std::max_element(values.begin(), values.end());
}

} // namespace

double TUNumeric::MinOfArray(std::span<const double> values)
{
    return minOf(values);
}

qint64 TUNumeric::MinOfArray(std::span<const qint64> values)
{
    return minOf(values);
}

double TUNumeric::MaxOfArray(std::span<const double> values)
{
    return maxOf(values);
}

qint64 TUNumeric::MaxOfArray(std::span<const qint64> values)
{
    return maxOf(values);
}

double TUNumeric::Round(double FmtNumeric, int DecLength)
{
    if (!std::isfinite(FmtNumeric) || FmtNumeric == 0.0)
        return FmtNumeric;
    // Decimal digits as the value prints: d.dddddddddddddde±x
    char text[64];
    std::snprintf(text, sizeof text, "%.14e", std::fabs(FmtNumeric));
    QByteArray digits;
    const char* p = text;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            digits.append(*p);
    }
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    // Digits kept: those down to 10^-DecLength. digits[0] stands for 10^exponent.
    const long keep = static_cast<long>(exponent) + DecLength + 1;
    if (keep >= digits.size())
        return FmtNumeric;
    if (keep < 0)
        return 0.0;
    QByteArray kept = digits.left(keep);
    const bool up = digits.at(keep) >= '5';
    int shift = 0; // one more leading digit after a carry out of the first one
    if (up) {
        qsizetype i = kept.size() - 1;
        for (; i >= 0 && kept.at(i) == '9'; --i)
            kept[i] = '0';
        if (i >= 0)
            kept[i] = static_cast<char>(kept.at(i) + 1);
        else {
            kept.prepend('1');
            shift = 1;
        }
    }
    if (kept.isEmpty())
        return 0.0;
    const QByteArray rebuilt = (FmtNumeric < 0 ? QByteArray("-") : QByteArray()) + kept + 'e' +
                               QByteArray::number(exponent + shift - (kept.size() - 1));
    return std::strtod(rebuilt.constData(), nullptr);
}
