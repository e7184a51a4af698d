#include "report/script/FloatFormatter.h"

#include <QList>

#include <cmath>

namespace {

// A non-negative number as decimal digits: value = 0.digits * 10^point. No leading or
// trailing zeros in digits; zero is empty digits.
struct Decimal
{
    QString digits;
    int point = 0;

    bool isZero() const { return digits.isEmpty(); }
};

constexpr int MaxDigits = 15;

void stripTrailingZeros(Decimal* d)
{
    int n = d->digits.size();
    while (n > 0 && d->digits.at(n - 1) == QLatin1Char('0'))
        --n;
    d->digits.truncate(n);
    if (d->digits.isEmpty())
        d->point = 0;
}

// 15 significant digits of |value|: the precision every number-to-text conversion keeps,
// which also hides the binary noise of values such as 2.675.
Decimal toDecimal(double value)
{
    Decimal d;
    value = std::fabs(value);
    if (value == 0.0 || !std::isfinite(value))
        return d;
    const QString s = QString::number(value, 'e', MaxDigits - 1);
    const int e = s.indexOf(QLatin1Char('e'));
    d.digits = s.left(1) + s.mid(2, e - 2);
    d.point = s.mid(e + 1).toInt() + 1;
    stripTrailingZeros(&d);
    return d;
}

// Keeps keep digits, rounding half away from zero.
void roundAt(Decimal* d, int keep)
{
    if (keep >= d->digits.size())
        return;
    if (keep < 0) {
        *d = Decimal();
        return;
    }
    const bool up = d->digits.at(keep) >= QLatin1Char('5');
    d->digits.truncate(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d->digits.at(i) == QLatin1Char('9')) {
            d->digits[i] = QLatin1Char('0');
            --i;
        }
        if (i >= 0) {
            d->digits[i] = QChar(d->digits.at(i).unicode() + 1);
        } else {
            d->digits.prepend(QLatin1Char('1'));
            ++d->point;
        }
    }
    stripTrailingZeros(d);
}

void roundDecimals(Decimal* d, int decimals)
{
    if (!d->isZero())
        roundAt(d, d->point + decimals);
}

QString integerPart(const Decimal& d)
{
    if (d.point <= 0)
        return QString();
    QString s = d.digits.left(d.point);
    while (s.size() < d.point)
        s += QLatin1Char('0');
    return s;
}

QString fractionPart(const Decimal& d, int count)
{
    QString s;
    s.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int idx = d.point + i;
        s += (idx < 0 || idx >= d.digits.size()) ? QLatin1Char('0') : d.digits.at(idx);
    }
    return s;
}

QString group(const QString& digits, QChar separator)
{
    if (separator.isNull())
        return digits;
    QString s;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            s += separator;
        s += digits.at(i);
    }
    return s;
}

QString nonFinite(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// One section of a FormatFloat pattern.
struct Section
{
    enum class ItemType
    {
        Literal,
        IntDigit,
        Point,
        FracDigit,
        Exponent
    };
    struct Item
    {
        ItemType type = ItemType::Literal;
        QString text; // literal text, or 'E'/'e' for the exponent
        bool alwaysSign = false;
        int minDigits = 0;
    };
    QList<Item> items;
    int intPlaceholders = 0;
    int intZeros = 0; // placeholders from the first '0' up to the point
    int fracPlaceholders = 0;
    int fracZeros = 0; // up to the last '0' after the point
    bool grouping = false;
    bool exponent = false;

    bool hasDigits() const { return intPlaceholders + fracPlaceholders > 0; }
};

Section parseSection(const QString& pattern)
{
    Section s;
    bool afterPoint = false;
    int firstIntZero = -1;
    auto addLiteral = [&s](const QString& text) {
        if (!s.items.isEmpty() && s.items.last().type == Section::ItemType::Literal)
            s.items.last().text += text;
        else
            s.items.append({Section::ItemType::Literal, text});
    };
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = pattern.indexOf(c, i + 1);
            const int stop = end < 0 ? pattern.size() : end;
            addLiteral(pattern.mid(i + 1, stop - i - 1));
            i = stop;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint) {
                ++s.fracPlaceholders;
                if (c == QLatin1Char('0'))
                    s.fracZeros = s.fracPlaceholders;
                s.items.append({Section::ItemType::FracDigit, {}});
            } else {
                if (c == QLatin1Char('0') && firstIntZero < 0)
                    firstIntZero = s.intPlaceholders;
                ++s.intPlaceholders;
                s.items.append({Section::ItemType::IntDigit, {}});
            }
        } else if (c == QLatin1Char('.') && !afterPoint) {
            afterPoint = true;
            s.items.append({Section::ItemType::Point, {}});
        } else if (c == QLatin1Char(',')) {
            if (!afterPoint)
                s.grouping = true;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && !s.exponent &&
                   i + 1 < pattern.size() &&
                   (pattern.at(i + 1) == QLatin1Char('+') ||
                    pattern.at(i + 1) == QLatin1Char('-'))) {
            Section::Item item{Section::ItemType::Exponent, QString(c)};
            item.alwaysSign = pattern.at(i + 1) == QLatin1Char('+');
            i += 2;
            while (i < pattern.size() && pattern.at(i) == QLatin1Char('0')) {
                ++item.minDigits;
                ++i;
            }
            --i;
            s.exponent = true;
            s.items.append(item);
        } else {
            addLiteral(QString(c));
        }
    }
    s.intZeros = firstIntZero < 0 ? 0 : s.intPlaceholders - firstIntZero;
    return s;
}

Decimal roundFor(const Section& s, double magnitude, int* exponent)
{
    Decimal d = toDecimal(magnitude);
    *exponent = 0;
    if (s.exponent) {
        const int intDigits = qMax(1, s.intZeros);
        if (!d.isZero()) {
            roundAt(&d, intDigits + s.fracPlaceholders);
            *exponent = d.point - intDigits;
            d.point = intDigits;
        }
    } else {
        roundDecimals(&d, s.fracPlaceholders);
    }
    return d;
}

QString render(const Section& s, double magnitude, const FormatSettings& settings)
{
    if (!s.hasDigits()) {
        QString text;
        for (const auto& item : s.items)
            if (item.type == Section::ItemType::Literal)
                text += item.text;
        return text;
    }
    int exponent = 0;
    const Decimal d = roundFor(s, magnitude, &exponent);
    QString intStr = integerPart(d);
    while (intStr.size() < s.intZeros)
        intStr.prepend(QLatin1Char('0'));
    const bool grouped = s.grouping && !s.exponent;
    if (grouped)
        intStr = group(intStr, settings.thousandSeparator);
    QString frac = fractionPart(d, s.fracPlaceholders);
    while (frac.size() > s.fracZeros && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);

    QString out;
    int intIndex = 0;
    int fracIndex = 0;
    bool intWritten = false;
    const int len = intStr.size();
    for (const auto& item : s.items) {
        switch (item.type) {
        case Section::ItemType::Literal:
            out += item.text;
            break;
        case Section::ItemType::IntDigit: {
            const int k = intIndex++;
            if (grouped) {
                if (k == 0)
                    out += intStr;
            } else {
                const int idx = len - s.intPlaceholders + k;
                if (k == 0)
                    out += intStr.left(qMax(0, idx + 1));
                else if (idx >= 0)
                    out += intStr.at(idx);
            }
            intWritten = true;
            break;
        }
        case Section::ItemType::Point:
            if (!intWritten) {
                out += intStr;
                intWritten = true;
            }
            if (!frac.isEmpty())
                out += settings.decimalSeparator;
            break;
        case Section::ItemType::FracDigit:
            if (fracIndex < frac.size())
                out += frac.at(fracIndex);
            ++fracIndex;
            break;
        case Section::ItemType::Exponent: {
            out += item.text;
            if (exponent < 0)
                out += QLatin1Char('-');
            else if (item.alwaysSign)
                out += QLatin1Char('+');
            QString digits = QString::number(std::abs(exponent));
            while (digits.size() < item.minDigits)
                digits.prepend(QLatin1Char('0'));
            out += digits;
            break;
        }
        }
    }
    return out;
}

QStringList splitSections(const QString& pattern)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (const QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

// The value rounded to precision significant digits, precision first held to 1 ..
// MaxDigits.
Decimal significantDigits(double value, int* precision)
{
    *precision = qBound(1, *precision, MaxDigits);
    Decimal d = toDecimal(value);
    roundAt(&d, *precision);
    return d;
}

} // namespace

QString FloatFormatter::floatToStr(double value, const FormatSettings& settings)
{
    return general(value, MaxDigits, settings);
}

QString FloatFormatter::general(double value, int precision, const FormatSettings& settings)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    const Decimal d = significantDigits(value, &precision);
    if (d.isZero())
        return QStringLiteral("0");
    QString s;
    if (d.point > precision || d.point < -4) {
        s = d.digits.left(1);
        if (d.digits.size() > 1)
            s += settings.decimalSeparator + d.digits.mid(1);
        const int exp = d.point - 1;
        s += QLatin1Char('E');
        if (exp < 0)
            s += QLatin1Char('-');
        s += QString::number(std::abs(exp));
    } else {
        s = integerPart(d);
        if (s.isEmpty())
            s = QStringLiteral("0");
        const int fracDigits = d.digits.size() - d.point;
        if (fracDigits > 0)
            s += settings.decimalSeparator + fractionPart(d, fracDigits);
    }
    return value < 0 ? QLatin1Char('-') + s : s;
}

QString FloatFormatter::fixed(double value, int decimals, bool thousands,
                              const FormatSettings& settings)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    decimals = qBound(0, decimals, 18);
    Decimal d = toDecimal(value);
    roundDecimals(&d, decimals);
    QString s = integerPart(d);
    if (s.isEmpty())
        s = QStringLiteral("0");
    if (thousands)
        s = group(s, settings.thousandSeparator);
    if (decimals > 0)
        s += settings.decimalSeparator + fractionPart(d, decimals);
    // No "-0.00": a negative value that rounds to zero shows as zero.
    return (value < 0 && !d.isZero()) ? QLatin1Char('-') + s : s;
}

QString FloatFormatter::scientific(double value, int precision, const FormatSettings& settings)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    const Decimal d = significantDigits(value, &precision);
    QString mantissa = d.isZero() ? QStringLiteral("0") : d.digits;
    while (mantissa.size() < precision)
        mantissa += QLatin1Char('0');
    QString s = mantissa.left(1);
    if (precision > 1)
        s += settings.decimalSeparator + mantissa.mid(1);
    const int exp = d.isZero() ? 0 : d.point - 1;
    s += exp < 0 ? QStringLiteral("E-") : QStringLiteral("E+");
    s += QStringLiteral("%1").arg(std::abs(exp), 3, 10, QLatin1Char('0'));
    return (value < 0 && !d.isZero()) ? QLatin1Char('-') + s : s;
}

QString FloatFormatter::money(double value, int decimals, const FormatSettings& settings)
{
    static const char* const positive[] = {"$1", "1$", "$ 1", "1 $"};
    static const char* const negative[] = {"($1)", "-$1",  "$-1",   "$1-",  "(1$)", "-1$",
                                           "1-$",  "1$-",  "-1 $",  "-$ 1", "1 $-", "$ 1-",
                                           "$ -1", "1- $", "($ 1)", "(1 $)"};
    const QString number = fixed(std::fabs(value), decimals, true, settings);
    const bool isNegative = value < 0 && fixed(value, decimals, false, settings).startsWith('-');
    const char* layout = isNegative ? negative[qBound(0, settings.negCurrFormat, 15)]
                                    : positive[qBound(0, settings.currencyFormat, 3)];
    QString s;
    for (const char* p = layout; *p; ++p) {
        if (*p == '$')
            s += settings.currencyString;
        else if (*p == '1')
            s += number;
        else
            s += QLatin1Char(*p);
    }
    return s;
}

QString FloatFormatter::formatFloat(const QString& pattern, double value,
                                    const FormatSettings& settings)
{
    if (pattern.isEmpty())
        return floatToStr(value, settings);
    if (!std::isfinite(value))
        return nonFinite(value);
    const QStringList sections = splitSections(pattern);
    const double magnitude = std::fabs(value);
    int exponent = 0;
    const Section first = parseSection(sections.at(0));
    const bool isZero = roundFor(first, magnitude, &exponent).isZero();
    if (isZero && sections.size() >= 3 && !sections.at(2).isEmpty())
        return render(parseSection(sections.at(2)), magnitude, settings);
    if (value < 0 && !isZero && sections.size() >= 2 && !sections.at(1).isEmpty())
        return render(parseSection(sections.at(1)), magnitude, settings);
    const QString text = render(first, magnitude, settings);
    return (value < 0 && !isZero && first.hasDigits()) ? QLatin1Char('-') + text : text;
}
