#pragma once

#include <QString>

#include <climits>
#include <optional>

// Whole numbers written as text, under the rules a caller names. Without rules a text is
// decimal digits with an optional sign; the rules add what may stand around the number,
// "$" hexadecimal and "0x" hexadecimal. A number outside [min, max] counts as none.
class IntegerText
{
public:
    enum Rule : unsigned
    {
        Decimal = 0,
        TrimBlanks = 1, // blanks and control characters around it are ignored (TextTrim)
        TrimSpaces = 2, // Unicode white space around it is ignored (QString::trimmed)
        DollarHex = 4,  // "$1F"
        ZeroXHex = 8,   // "0x1F", either case
    };

    static std::optional<qint64> parse(const QString& text, unsigned rules, qint64 min = LLONG_MIN,
                                       qint64 max = LLONG_MAX);
    // The same within the range of int.
    static std::optional<int> parseInt(const QString& text, unsigned rules)
    {
        const auto n = parse(text, rules, INT_MIN, INT_MAX);
        return n ? std::optional<int>(int(*n)) : std::nullopt;
    }
};
