#include "report/script/DisplayFormat.h"

#include "report/script/DateTimeFormatter.h"
#include "report/script/FloatFormatter.h"
#include "report/script/PrintfFormatter.h"

#include <QRegularExpression>

DisplayFormat::Kind DisplayFormat::kindFromName(const QString& name, bool* ok)
{
    static const QStringList names = {"fkText", "fkNumeric", "fkDateTime", "fkBoolean"};
    const QString t = name.trimmed();
    bool good = false;
    int index = t.toInt(&good);
    if (!good) {
        index = -1;
        for (int i = 0; i < names.size(); ++i)
            if (names.at(i).compare(t, Qt::CaseInsensitive) == 0)
                index = i;
    }
    good = index >= 0 && index < names.size();
    if (ok)
        *ok = good;
    return good ? static_cast<Kind>(index) : Kind::Text;
}

FormatSettings DisplayFormat::effectiveSettings(const FormatSettings& settings) const
{
    FormatSettings s = settings;
    if (!decimalSeparator.isEmpty())
        s.decimalSeparator = decimalSeparator.front();
    if (!thousandSeparator.isEmpty())
        s.thousandSeparator = thousandSeparator.front();
    if (s.thousandSeparator == s.decimalSeparator) {
        // One character for both makes numbers unreadable ("1,200,00"): a decimal comma
        // goes with a thousands point, anything else with a thousands comma.
        s.thousandSeparator =
            s.decimalSeparator == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    }
    return s;
}

QString DisplayFormat::normalizedFormatStr(const QString& formatStr)
{
    // Formats saved on machines with a decimal comma write the precision after a comma
    // ("%2,2m"), as their numbers do.
    static const QRegularExpression decimalComma(
        QStringLiteral("(%(?:\\d+:)?-?\\d*),(\\d+[A-Za-z])"));
    QString out = formatStr;
    out.replace(decimalComma, QStringLiteral("\\1.\\2"));
    return out;
}

bool DisplayFormat::apply(const ScriptValue& value, const FormatSettings& settings, QString* text,
                          QString* error) const
{
    const FormatSettings s = effectiveSettings(settings);
    *text = value.toString(s);
    if (value.isNull() || formatStr.isEmpty() || kind == Kind::Text)
        return true;
    switch (kind) {
    case Kind::Numeric: {
        // Texts that are no numbers (and booleans) show as they are.
        if (value.type() == ScriptValue::Type::Boolean || !value.isNumberLike())
            return true;
        ScriptValue number = value;
        if (value.type() == ScriptValue::Type::String) {
            bool isInt = false;
            const qint64 n = value.toString().trimmed().toLongLong(&isInt);
            number = isInt ? ScriptValue::fromInteger(n) : ScriptValue::fromFloat(value.toFloat());
        }
        if (formatStr.contains(QLatin1Char('%')))
            return PrintfFormatter::format(normalizedFormatStr(formatStr), {number}, s, text,
                                           error);
        *text = FloatFormatter::formatFloat(formatStr, number.toFloat(), s);
        return true;
    }
    case Kind::DateTime: {
        double days = 0;
        bool ok = false;
        if (value.type() == ScriptValue::Type::String)
            ok = DateTimeFormatter::strToDateTime(value.toString(), s, &days) ||
                 DateTimeFormatter::strToDateTime(value.toString(), FormatSettings(), &days);
        else if (value.type() != ScriptValue::Type::Boolean)
            days = value.toDateTime(&ok);
        int y, mo, d, h, mi, sec, ms;
        if (ok && DateTimeFormatter::decode(days, &y, &mo, &d, &h, &mi, &sec, &ms))
            *text = DateTimeFormatter::formatDateTime(formatStr, days, s);
        return true;
    }
    case Kind::Boolean: {
        const int comma = formatStr.indexOf(QLatin1Char(','));
        bool ok = false;
        const bool b = value.toBoolean(&ok);
        if (comma >= 0 && ok)
            *text = b ? formatStr.mid(comma + 1) : formatStr.left(comma);
        return true;
    }
    case Kind::Text:
        break;
    }
    return true;
}
