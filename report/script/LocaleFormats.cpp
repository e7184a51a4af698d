#include "report/script/LocaleFormats.h"

#include <QLocale>

namespace {

// Spaces in a locale's currency text are no-break spaces; the layouts use plain ones.
QString plainSpaces(QString text)
{
    for (QChar& c : text) {
        if (c.isSpace())
            c = QLatin1Char(' ');
    }
    return text;
}

// The layout index ("$1", "1 $", ...) of a locale's currency text for the number n.
int layoutIndex(const QLocale& locale, double n, const char* const* layouts, int count, int def)
{
    QString text = plainSpaces(locale.toCurrencyString(n, locale.currencySymbol(), 0));
    text.replace(locale.currencySymbol(), QStringLiteral("$"));
    text.replace(locale.negativeSign(), QStringLiteral("-"));
    for (int i = 0; i < count; ++i) {
        if (text == QLatin1String(layouts[i]))
            return i;
    }
    return def;
}

} // namespace

bool LocaleFormats::apply(const QString& locale, FormatSettings* settings)
{
    const QString name = locale.trimmed();
    if (name.isEmpty() || name.compare(QLatin1String("zh_CN"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("zh-CN"), Qt::CaseInsensitive) == 0) {
        *settings = FormatSettings();
        return true;
    }
    const QLocale qt(name);
    // QLocale answers an unknown name with the C locale.
    if (qt.language() == QLocale::C)
        return false;
    const QString decimal = qt.decimalPoint();
    const QString group = plainSpaces(qt.groupSeparator());
    const QString symbol = qt.currencySymbol();
    if (decimal.size() != 1 || group.size() != 1 || symbol.isEmpty())
        return false;
    FormatSettings s = *settings;
    s.decimalSeparator = decimal.front();
    s.thousandSeparator = group.front();
    s.currencyString = symbol;
    static const char* const positive[] = {"$1", "1$", "$ 1", "1 $"};
    static const char* const negative[] = {"($1)", "-$1",  "$-1",   "$1-",  "(1$)", "-1$",
                                           "1-$",  "1$-",  "-1 $",  "-$ 1", "1 $-", "$ 1-",
                                           "$ -1", "1- $", "($ 1)", "(1 $)"};
    s.currencyFormat = layoutIndex(qt, 1, positive, 4, 0);
    s.negCurrFormat = layoutIndex(qt, -1, negative, 16, 1);
    *settings = s;
    return true;
}
