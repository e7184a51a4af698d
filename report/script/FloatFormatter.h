#pragma once

#include "report/script/FormatSettings.h"

#include <QString>

// Number-to-text conversions: FloatToStr (15 significant digits),
// FormatFloat patterns ("#,##0.00", "0.###", "0.00E+00", sections split by ';') and the
// fixed, general, scientific and money forms used by Format. Values are first taken to
// 15 significant digits, then rounded half away from zero, so 2.675 shows as 2.68.
class FloatFormatter
{
public:
    static QString floatToStr(double value, const FormatSettings& settings);
    // General form with the given number of significant digits.
    static QString general(double value, int precision, const FormatSettings& settings);
    // Fixed decimals, optionally with thousand separators ("%f", "%n").
    static QString fixed(double value, int decimals, bool thousands,
                         const FormatSettings& settings);
    // "-d.dddE+ddd" with precision significant digits ("%e").
    static QString scientific(double value, int precision, const FormatSettings& settings);
    // Money ("%m"): fixed with separators, placed by currencyFormat / negCurrFormat.
    static QString money(double value, int decimals, const FormatSettings& settings);
    // FormatFloat; an empty pattern gives floatToStr.
    static QString formatFloat(const QString& pattern, double value,
                               const FormatSettings& settings);
};
