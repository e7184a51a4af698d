#include "report/script/ScriptFunctions.h"

#include "common/IntegerText.h"
#include "common/TextTrim.h"
#include "report/script/DateTimeFormatter.h"
#include "report/script/FloatFormatter.h"
#include "report/script/PrintfFormatter.h"
#include "report/script/TextBound.h"

#include <QDateTime>
#include <QHash>
#include <QTime>

#include <cmath>

namespace {

using Args = QList<ScriptValue>;
using Type = ScriptValue::Type;

bool fail(QString* error, const QString& message)
{
    *error = message;
    return false;
}

bool intArg(const ScriptValue& v, qint64* n, QString* error)
{
    bool ok = false;
    *n = v.toInteger(&ok);
    return ok || fail(error, QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
}

bool floatArg(const ScriptValue& v, double* f, QString* error)
{
    bool ok = false;
    *f = v.toFloat(&ok);
    return ok || fail(error,
                      QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
}

bool dateArg(const ScriptValue& v, const FormatSettings& settings, double* d, QString* error)
{
    bool ok = false;
    if (v.type() == Type::String)
        ok = DateTimeFormatter::strToDateTime(v.toString(), settings, d);
    else
        *d = v.toDateTime(&ok);
    if (!ok)
        return fail(error, QStringLiteral("'%1' is not a valid date").arg(v.toString(settings)));
    int y, mo, da, h, mi, s, ms;
    if (!DateTimeFormatter::decode(*d, &y, &mo, &da, &h, &mi, &s, &ms))
        return fail(error, QStringLiteral("'%1' is outside the date range").arg(v.toString()));
    return true;
}

// Spaces and control characters around the number are ignored (TextTrim), nothing else; "$"
// and "0x" mark hexadecimal.
bool parseInt(const QString& text, qint64* n)
{
    const auto parsed = IntegerText::parse(text, IntegerText::TrimBlanks | IntegerText::DollarHex |
                                                     IntegerText::ZeroXHex);
    if (parsed)
        *n = *parsed;
    return parsed.has_value();
}

// A number written with the configured decimal separator (a point is read as well).
bool parseFloat(const QString& text, const FormatSettings& settings, double* f)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (settings.decimalSeparator != QLatin1Char('.') && !t.contains(QLatin1Char('.')))
        t.replace(settings.decimalSeparator, QLatin1Char('.'));
    bool ok = false;
    *f = t.toDouble(&ok);
    return ok && std::isfinite(*f);
}

int clampInt(qint64 value, int low, int high)
{
    return static_cast<int>(value < low ? low : value > high ? high : value);
}

double today()
{
    return ScriptValue::fromDate(QDate::currentDate()).toDateTime();
}

double now()
{
    return ScriptValue::fromDateTime(QDateTime::currentDateTime()).toDateTime();
}

ScriptValue integerOrFloat(double f)
{
    if (std::isfinite(f) && f >= -9.2e18 && f <= 9.2e18)
        return ScriptValue::fromInteger(static_cast<qint64>(f));
    return ScriptValue::fromFloat(f);
}

const ScriptFunctions::Builtin builtins[] = {
    // conversions
    {"IntToStr", 1, 1,
     [](const Args& a, const FormatSettings&, ScriptValue* r, QString* e) {
         qint64 n = 0;
         if (!intArg(a[0], &n, e))
             return false;
         *r = ScriptValue::fromString(QString::number(n));
         return true;
     }},
    {"FloatToStr", 1, 1,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString* e) {
         double f = 0;
         if (!floatArg(a[0], &f, e))
             return false;
         *r = ScriptValue::fromString(FloatFormatter::floatToStr(f, s));
         return true;
     }},
    {"StrToInt", 1, 1,
     [](const Args& a, const FormatSettings&, ScriptValue* r, QString* e) {
         qint64 n = 0;
         if (a[0].type() == Type::Integer)
             n = a[0].toInteger();
         else if (!parseInt(a[0].toString(), &n))
             return fail(e, QStringLiteral("'%1' is not a valid integer value")
                                .arg(a[0].toString()));
         *r = ScriptValue::fromInteger(n);
         return true;
     }},
    {"StrToIntDef", 2, 2,
     [](const Args& a, const FormatSettings&, ScriptValue* r, QString* e) {
         qint64 n = 0;
         if (!parseInt(a[0].toString(), &n) && !intArg(a[1], &n, e))
             return false;
         *r = ScriptValue::fromInteger(n);
         return true;
     }},
    {"StrToFloat", 1, 1,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString* e) {
         double f = 0;
         if (a[0].isNumeric())
             f = a[0].toFloat();
         else if (!parseFloat(a[0].toString(), s, &f))
             return fail(e, QStringLiteral("'%1' is not a valid floating point value")
                                .arg(a[0].toString()));
         *r = ScriptValue::fromFloat(f);
         return true;
     }},
    {"StrToFloatDef", 2, 2,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString* e) {
         double f = 0;
         if (!parseFloat(a[0].toString(), s, &f) && !floatArg(a[1], &f, e))
             return false;
         *r = ScriptValue::fromFloat(f);
         return true;
     }},
    {"VarToStr", 1, 1,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString*) {
         *r = ScriptValue::fromString(a[0].toString(s));
         return true;
     }},
    {"IntToHex", 2, 2,
     [](const Args& a, const FormatSettings&, ScriptValue* r, QString* e) {
         qint64 n = 0, digits = 0;
         if (!intArg(a[0], &n, e) || !intArg(a[1], &digits, e))
             return false;
         *r = ScriptValue::fromString(QString::number(static_cast<quint64>(n), 16)
                                          .toUpper()
                                          .rightJustified(clampInt(digits, 0, 64),
                                                          QLatin1Char('0')));
         return true;
     }},
    {"FormatFloat", 2, 2,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString* e) {
         double f = 0;
         if (!floatArg(a[1], &f, e))
             return false;
         *r = ScriptValue::fromString(FloatFormatter::formatFloat(a[0].toString(), f, s));
         return true;
     }},
    {"FormatDateTime", 2, 2,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString* e) {
         double d = 0;
         if (!dateArg(a[1], s, &d, e))
             return false;
         *r = ScriptValue::fromString(DateTimeFormatter::formatDateTime(a[0].toString(), d, s));
         return true;
     }},
    {"Format", 1, 64,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString* e) {
         QString text;
         if (!PrintfFormatter::format(a[0].toString(), a.mid(1), s, &text, e))
             return false;
         *r = ScriptValue::fromString(text);
         return true;
     }},
    // strings
    {"Copy", 3, 3,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString* e) {
         qint64 index = 0, count = 0;
         if (!intArg(a[1], &index, e) || !intArg(a[2], &count, e))
             return false;
         const QString text = a[0].toString(s);
         if (index < 1)
             index = 1;
         if (count <= 0 || index > text.size())
             *r = ScriptValue::fromString(QString());
         else
             *r = ScriptValue::fromString(
                 text.mid(static_cast<int>(index - 1), static_cast<int>(qMin<qint64>(count, text.size()))));
         return true;
     }},
    {"Length", 1, 1,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString*) {
         *r = ScriptValue::fromInteger(a[0].toString(s).size());
         return true;
     }},
    {"Pos", 2, 2,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString*) {
         const QString sub = a[0].toString(s);
         *r = ScriptValue::fromInteger(sub.isEmpty() ? 0 : a[1].toString(s).indexOf(sub) + 1);
         return true;
     }},
    {"Trim", 1, 1,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString*) {
         *r = ScriptValue::fromString(TextTrim::trimmed(a[0].toString(s)));
         return true;
     }},
    {"TrimLeft", 1, 1,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString*) {
         *r = ScriptValue::fromString(TextTrim::leftTrimmed(a[0].toString(s)));
         return true;
     }},
    {"TrimRight", 1, 1,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString*) {
         *r = ScriptValue::fromString(TextTrim::rightTrimmed(a[0].toString(s)));
         return true;
     }},
    {"UpperCase", 1, 1,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString*) {
         *r = ScriptValue::fromString(a[0].toString(s).toUpper());
         return true;
     }},
    {"LowerCase", 1, 1,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString*) {
         *r = ScriptValue::fromString(a[0].toString(s).toLower());
         return true;
     }},
    {"AnsiUpperCase", 1, 1,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString*) {
         *r = ScriptValue::fromString(a[0].toString(s).toUpper());
         return true;
     }},
    {"AnsiLowerCase", 1, 1,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString*) {
         *r = ScriptValue::fromString(a[0].toString(s).toLower());
         return true;
     }},
    {"NameCase", 1, 1,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString*) {
         QString t = a[0].toString(s).toLower();
         bool start = true;
         for (QChar& c : t) {
             if (start && c.isLetter())
                 c = c.toUpper();
             start = !c.isLetter();
         }
         *r = ScriptValue::fromString(t);
         return true;
     }},
    {"QuotedStr", 1, 1,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString* e) {
         QString t = a[0].toString(s);
         if (!TextBound::fits(t.size() + t.count(QLatin1Char('\'')) + 2))
             return fail(e, TextBound::tooLong());
         t.replace(QLatin1Char('\''), QStringLiteral("''"));
         *r = ScriptValue::fromString(QLatin1Char('\'') + t + QLatin1Char('\''));
         return true;
     }},
    {"Chr", 1, 1,
     [](const Args& a, const FormatSettings&, ScriptValue* r, QString* e) {
         qint64 n = 0;
         if (!intArg(a[0], &n, e))
             return false;
         if (n < 0 || n > 0x10FFFF)
             return fail(e, QStringLiteral("character code %1 is out of range").arg(n));
         const char32_t code = static_cast<char32_t>(n);
         *r = ScriptValue::fromString(QString::fromUcs4(&code, 1));
         return true;
     }},
    {"Ord", 1, 1,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString* e) {
         if (a[0].type() == Type::Boolean) {
             *r = ScriptValue::fromInteger(a[0].toBoolean() ? 1 : 0);
             return true;
         }
         const QList<uint> codes = a[0].toString(s).toUcs4();
         if (codes.isEmpty())
             return fail(e, QStringLiteral("Ord of an empty text"));
         *r = ScriptValue::fromInteger(codes.first());
         return true;
     }},
    {"ValidInt", 1, 1,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString*) {
         qint64 n = 0;
         *r = ScriptValue::fromBoolean(parseInt(a[0].toString(s), &n));
         return true;
     }},
    {"ValidFloat", 1, 1,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString*) {
         double f = 0;
         *r = ScriptValue::fromBoolean(parseFloat(a[0].toString(s), s, &f));
         return true;
     }},
    {"ValidDate", 1, 1,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString*) {
         double d = 0;
         *r = ScriptValue::fromBoolean(DateTimeFormatter::strToDate(a[0].toString(s), s, &d));
         return true;
     }},
    // numbers
    {"Round", 1, 1,
     [](const Args& a, const FormatSettings&, ScriptValue* r, QString* e) {
         double f = 0;
         if (!floatArg(a[0], &f, e))
             return false;
         // Halves round to the even neighbour.
         *r = integerOrFloat(std::nearbyint(f));
         return true;
     }},
    {"Trunc", 1, 1,
     [](const Args& a, const FormatSettings&, ScriptValue* r, QString* e) {
         double f = 0;
         if (!floatArg(a[0], &f, e))
             return false;
         *r = integerOrFloat(std::trunc(f));
         return true;
     }},
    {"Int", 1, 1,
     [](const Args& a, const FormatSettings&, ScriptValue* r, QString* e) {
         double f = 0;
         if (!floatArg(a[0], &f, e))
             return false;
         *r = ScriptValue::fromFloat(std::trunc(f));
         return true;
     }},
    {"Frac", 1, 1,
     [](const Args& a, const FormatSettings&, ScriptValue* r, QString* e) {
         double f = 0;
         if (!floatArg(a[0], &f, e))
             return false;
         *r = ScriptValue::fromFloat(f - std::trunc(f));
         return true;
     }},
    {"Abs", 1, 1,
     [](const Args& a, const FormatSettings&, ScriptValue* r, QString* e) {
         if (a[0].type() == Type::Integer && a[0].toInteger() != std::numeric_limits<qint64>::min()) {
             *r = ScriptValue::fromInteger(std::abs(a[0].toInteger()));
             return true;
         }
         double f = 0;
         if (!floatArg(a[0], &f, e))
             return false;
         *r = ScriptValue::fromFloat(std::fabs(f));
         return true;
     }},
    {"Sqrt", 1, 1,
     [](const Args& a, const FormatSettings&, ScriptValue* r, QString* e) {
         double f = 0;
         if (!floatArg(a[0], &f, e))
             return false;
         if (f < 0)
             return fail(e, QStringLiteral("square root of a negative number"));
         *r = ScriptValue::fromFloat(std::sqrt(f));
         return true;
     }},
    {"Max", 2, 2,
     [](const Args& a, const FormatSettings&, ScriptValue* r, QString* e) {
         double x = 0, y = 0;
         if (!floatArg(a[0], &x, e) || !floatArg(a[1], &y, e))
             return false;
         *r = x >= y ? a[0] : a[1];
         return true;
     }},
    {"Min", 2, 2,
     [](const Args& a, const FormatSettings&, ScriptValue* r, QString* e) {
         double x = 0, y = 0;
         if (!floatArg(a[0], &x, e) || !floatArg(a[1], &y, e))
             return false;
         *r = x <= y ? a[0] : a[1];
         return true;
     }},
    {"Pi", 0, 0,
     [](const Args&, const FormatSettings&, ScriptValue* r, QString*) {
         *r = ScriptValue::fromFloat(M_PI);
         return true;
     }},
    // dates
    {"Date", 0, 0,
     [](const Args&, const FormatSettings&, ScriptValue* r, QString*) {
         *r = ScriptValue::fromDateTime(today());
         return true;
     }},
    {"Time", 0, 0,
     [](const Args&, const FormatSettings&, ScriptValue* r, QString*) {
         *r = ScriptValue::fromDateTime(QTime::currentTime().msecsSinceStartOfDay() / 86400000.0);
         return true;
     }},
    {"Now", 0, 0,
     [](const Args&, const FormatSettings&, ScriptValue* r, QString*) {
         *r = ScriptValue::fromDateTime(now());
         return true;
     }},
    {"DateToStr", 1, 1,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString* e) {
         double d = 0;
         if (!dateArg(a[0], s, &d, e))
             return false;
         *r = ScriptValue::fromString(DateTimeFormatter::dateToStr(d, s));
         return true;
     }},
    {"TimeToStr", 1, 1,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString* e) {
         double d = 0;
         if (!dateArg(a[0], s, &d, e))
             return false;
         *r = ScriptValue::fromString(DateTimeFormatter::timeToStr(d, s));
         return true;
     }},
    {"DateTimeToStr", 1, 1,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString* e) {
         double d = 0;
         if (!dateArg(a[0], s, &d, e))
             return false;
         *r = ScriptValue::fromString(DateTimeFormatter::dateTimeToStr(d, s));
         return true;
     }},
    {"StrToDate", 1, 1,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString* e) {
         double d = 0;
         if (!DateTimeFormatter::strToDate(a[0].toString(s), s, &d))
             return fail(e, QStringLiteral("'%1' is not a valid date").arg(a[0].toString(s)));
         *r = ScriptValue::fromDateTime(d);
         return true;
     }},
    {"StrToTime", 1, 1,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString* e) {
         double d = 0;
         if (!DateTimeFormatter::strToTime(a[0].toString(s), s, &d))
             return fail(e, QStringLiteral("'%1' is not a valid time").arg(a[0].toString(s)));
         *r = ScriptValue::fromDateTime(d);
         return true;
     }},
    {"StrToDateTime", 1, 1,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString* e) {
         double d = 0;
         if (!DateTimeFormatter::strToDateTime(a[0].toString(s), s, &d))
             return fail(e,
                         QStringLiteral("'%1' is not a valid date and time").arg(a[0].toString(s)));
         *r = ScriptValue::fromDateTime(d);
         return true;
     }},
    {"EncodeDate", 3, 3,
     [](const Args& a, const FormatSettings&, ScriptValue* r, QString* e) {
         qint64 y = 0, m = 0, d = 0;
         if (!intArg(a[0], &y, e) || !intArg(a[1], &m, e) || !intArg(a[2], &d, e))
             return false;
         double v = 0;
         if (!DateTimeFormatter::encode((clampInt(y, -1, 10000)),
                                        (clampInt(m, -1, 13)),
                                        (clampInt(d, -1, 32)), 0, 0, 0, 0, &v))
             return fail(e, QStringLiteral("invalid date %1-%2-%3").arg(y).arg(m).arg(d));
         *r = ScriptValue::fromDateTime(v);
         return true;
     }},
    {"EncodeTime", 4, 4,
     [](const Args& a, const FormatSettings&, ScriptValue* r, QString* e) {
         qint64 h = 0, m = 0, s = 0, ms = 0;
         if (!intArg(a[0], &h, e) || !intArg(a[1], &m, e) || !intArg(a[2], &s, e) ||
             !intArg(a[3], &ms, e))
             return false;
         double v = 0;
         if (!DateTimeFormatter::encode(1899, 12, 30, (clampInt(h, -1, 25)),
                                        (clampInt(m, -1, 61)),
                                        (clampInt(s, -1, 61)),
                                        (clampInt(ms, -1, 1001)), &v))
             return fail(e, QStringLiteral("invalid time %1:%2:%3.%4").arg(h).arg(m).arg(s).arg(ms));
         *r = ScriptValue::fromDateTime(v);
         return true;
     }},
    {"DayOfWeek", 1, 1,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString* e) {
         double d = 0;
         if (!dateArg(a[0], s, &d, e))
             return false;
         *r = ScriptValue::fromInteger(ScriptValue::fromDateTime(d).toQDateTime().date().dayOfWeek() % 7 + 1);
         return true;
     }},
    {"YearOf", 1, 1,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString* e) {
         double d = 0;
         if (!dateArg(a[0], s, &d, e))
             return false;
         *r = ScriptValue::fromInteger(ScriptValue::fromDateTime(d).toQDateTime().date().year());
         return true;
     }},
    {"MonthOf", 1, 1,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString* e) {
         double d = 0;
         if (!dateArg(a[0], s, &d, e))
             return false;
         *r = ScriptValue::fromInteger(ScriptValue::fromDateTime(d).toQDateTime().date().month());
         return true;
     }},
    {"DayOf", 1, 1,
     [](const Args& a, const FormatSettings& s, ScriptValue* r, QString* e) {
         double d = 0;
         if (!dateArg(a[0], s, &d, e))
             return false;
         *r = ScriptValue::fromInteger(ScriptValue::fromDateTime(d).toQDateTime().date().day());
         return true;
     }},
    {"IsLeapYear", 1, 1,
     [](const Args& a, const FormatSettings&, ScriptValue* r, QString* e) {
         qint64 y = 0;
         if (!intArg(a[0], &y, e))
             return false;
         *r = ScriptValue::fromBoolean(QDate::isLeapYear((clampInt(y, 1, 9999))));
         return true;
     }},
    {"DaysInMonth", 2, 2,
     [](const Args& a, const FormatSettings&, ScriptValue* r, QString* e) {
         qint64 y = 0, m = 0;
         if (!intArg(a[0], &y, e) || !intArg(a[1], &m, e))
             return false;
         const QDate d((clampInt(y, 1, 9999)), (clampInt(m, 0, 13)), 1);
         if (!d.isValid())
             return fail(e, QStringLiteral("invalid month %1").arg(m));
         *r = ScriptValue::fromInteger(d.daysInMonth());
         return true;
     }},
};

} // namespace

const ScriptFunctions::Builtin* ScriptFunctions::find(const QString& name)
{
    static const QHash<QString, const Builtin*> index = [] {
        QHash<QString, const Builtin*> h;
        for (const Builtin& b : builtins)
            h.insert(QString::fromLatin1(b.name).toLower(), &b);
        return h;
    }();
    return index.value(name.toLower(), nullptr);
}

QStringList ScriptFunctions::names()
{
    QStringList list{QStringLiteral("IIF")};
    for (const Builtin& b : builtins)
        list << QString::fromLatin1(b.name);
    return list;
}
