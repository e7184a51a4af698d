#include "report/script/DateTimeFormatter.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <cmath>

namespace {

const QDate Epoch(1899, 12, 30);
constexpr qint64 MsecsPerDay = 86400000;
// Formats may name other formats ("c", "ddddd"); a format setting that names itself
// must not loop.
constexpr int MaxNesting = 4;

struct Parts
{
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, msec = 0;
    int dayOfWeek = 0; // Sunday 0
    bool timeIsZero = true;
};

QString pad(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

int runLength(const QString& s, int i, QChar c)
{
    int n = 0;
    while (i + n < s.size() && s.at(i + n).toLower() == c)
        ++n;
    return n;
}

QString format(const QString& fmt, const Parts& p, const FormatSettings& settings, int depth);

QString nested(const QString& fmt, const Parts& p, const FormatSettings& settings, int depth)
{
    return depth >= MaxNesting ? QString() : format(fmt, p, settings, depth + 1);
}

QString format(const QString& fmt, const Parts& p, const FormatSettings& settings, int depth)
{
    const QString lower = fmt.toLower();
    const bool twelveHour = lower.contains(QLatin1String("am/pm")) ||
                            lower.contains(QLatin1String("a/p")) ||
                            lower.contains(QLatin1String("ampm"));
    const int hour12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
    const bool pm = p.hour >= 12;
    QString out;
    bool afterHour = false;
    int i = 0;
    while (i < fmt.size()) {
        const QChar c = fmt.at(i);
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = fmt.indexOf(c, i + 1);
            const int stop = end < 0 ? fmt.size() : end;
            out += fmt.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        if (lc == QLatin1Char('a')) {
            if (lower.mid(i, 5) == QLatin1String("am/pm")) {
                const QString s = pm ? fmt.mid(i + 3, 2) : fmt.mid(i, 2);
                out += s;
                i += 5;
            } else if (lower.mid(i, 3) == QLatin1String("a/p")) {
                out += pm ? fmt.at(i + 2) : fmt.at(i);
                i += 3;
            } else if (lower.mid(i, 4) == QLatin1String("ampm")) {
                out += pm ? settings.timePMString : settings.timeAMString;
                i += 4;
            } else {
                out += c;
                ++i;
            }
            continue;
        }
        const int n = runLength(lower, i, lc);
        if (lc == QLatin1Char('c')) {
            out += nested(settings.shortDateFormat, p, settings, depth);
            if (!p.timeIsZero)
                out += QLatin1Char(' ') + nested(settings.longTimeFormat, p, settings, depth);
            i += 1;
            afterHour = false;
        } else if (lc == QLatin1Char('d')) {
            if (n == 1 || n == 2)
                out += pad(p.day, n);
            else if (n == 3)
                out += settings.shortDayNames.value(p.dayOfWeek);
            else if (n == 4)
                out += settings.longDayNames.value(p.dayOfWeek);
            else if (n == 5)
                out += nested(settings.shortDateFormat, p, settings, depth);
            else
                out += nested(settings.longDateFormat, p, settings, depth);
            i += qMin(n, 6);
            afterHour = false;
        } else if (lc == QLatin1Char('m')) {
            const int len = qMin(n, 4);
            if (afterHour && len <= 2)
                out += pad(p.minute, len);
            else if (len <= 2)
                out += pad(p.month, len);
            else if (len == 3)
                out += settings.shortMonthNames.value(p.month - 1);
            else
                out += settings.longMonthNames.value(p.month - 1);
            i += len;
            afterHour = false;
        } else if (lc == QLatin1Char('y')) {
            out += n <= 2 ? pad(p.year % 100, 2) : pad(p.year, 4);
            i += n;
            afterHour = false;
        } else if (lc == QLatin1Char('h')) {
            const int len = qMin(n, 2);
            out += pad(twelveHour ? hour12 : p.hour, len);
            i += len;
            afterHour = true;
        } else if (lc == QLatin1Char('n')) {
            const int len = qMin(n, 2);
            out += pad(p.minute, len);
            i += len;
            afterHour = false;
        } else if (lc == QLatin1Char('s')) {
            const int len = qMin(n, 2);
            out += pad(p.second, len);
            i += len;
            afterHour = false;
        } else if (lc == QLatin1Char('z')) {
            const int len = qMin(n, 3);
            out += len < 3 ? QString::number(p.msec) : pad(p.msec, 3);
            i += len;
            afterHour = false;
        } else if (lc == QLatin1Char('t')) {
            const int len = qMin(n, 2);
            out += nested(len == 1 ? settings.shortTimeFormat : settings.longTimeFormat, p,
                          settings, depth);
            i += len;
            afterHour = false;
        } else if (c == QLatin1Char('/')) {
            out += settings.dateSeparator;
            ++i;
        } else if (c == QLatin1Char(':')) {
            out += settings.timeSeparator;
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

bool toParts(double value, Parts* p)
{
    if (!DateTimeFormatter::decode(value, &p->year, &p->month, &p->day, &p->hour, &p->minute,
                                   &p->second, &p->msec))
        return false;
    p->dayOfWeek = QDate(p->year, p->month, p->day).dayOfWeek() % 7;
    p->timeIsZero = p->hour == 0 && p->minute == 0 && p->second == 0 && p->msec == 0;
    return true;
}

int twoDigitYear(int year, int digits)
{
    if (digits > 2)
        return year;
    return year < 50 ? 2000 + year : 1900 + year;
}

} // namespace

bool DateTimeFormatter::decode(double value, int* year, int* month, int* day, int* hour,
                               int* minute, int* second, int* msec)
{
    // 0001-01-01 .. 9999-12-31, the range a date-time number may hold
    if (!std::isfinite(value) || value < -693594.0 || value >= 2958466.0)
        return false;
    qint64 days = static_cast<qint64>(std::trunc(value));
    qint64 ms = std::llround(std::fabs(value - static_cast<double>(days)) * MsecsPerDay);
    if (ms >= MsecsPerDay) {
        ms -= MsecsPerDay;
        days += value < 0 ? -1 : 1;
    }
    const QDate date = Epoch.addDays(days);
    if (!date.isValid())
        return false;
    *year = date.year();
    *month = date.month();
    *day = date.day();
    *hour = static_cast<int>(ms / 3600000);
    *minute = static_cast<int>(ms / 60000 % 60);
    *second = static_cast<int>(ms / 1000 % 60);
    *msec = static_cast<int>(ms % 1000);
    return true;
}

bool DateTimeFormatter::encode(int year, int month, int day, int hour, int minute, int second,
                               int msec, double* value)
{
    const QDate date(year, month, day);
    if (!date.isValid() || year < 1 || year > 9999 || !QTime::isValid(hour, minute, second, msec))
        return false;
    const double days = static_cast<double>(Epoch.daysTo(date));
    const double time = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / MsecsPerDay;
    *value = days >= 0 ? days + time : days - time;
    return true;
}

QString DateTimeFormatter::formatDateTime(const QString& fmt, double value,
                                          const FormatSettings& settings)
{
    Parts p;
    if (!toParts(value, &p))
        return QString();
    return format(fmt.isEmpty() ? QStringLiteral("c") : fmt, p, settings, 0);
}

QString DateTimeFormatter::dateToStr(double value, const FormatSettings& settings)
{
    return formatDateTime(settings.shortDateFormat, value, settings);
}

QString DateTimeFormatter::timeToStr(double value, const FormatSettings& settings)
{
    return formatDateTime(settings.longTimeFormat, value, settings);
}

QString DateTimeFormatter::dateTimeToStr(double value, const FormatSettings& settings)
{
    return formatDateTime(QStringLiteral("c"), value, settings);
}

bool DateTimeFormatter::strToDate(const QString& text, const FormatSettings& settings,
                                  double* value)
{
    static const QRegularExpression numbers(QStringLiteral("\\d+"));
    static const QRegularExpression allowed(QStringLiteral("^[\\d\\s/.,\\-年月日]+$"));
    const QString t = text.trimmed();
    if (t.isEmpty() || !allowed.match(t).hasMatch())
        return false;
    QStringList parts;
    for (auto it = numbers.globalMatch(t); it.hasNext();)
        parts << it.next().captured();
    const QString lowerFmt = settings.shortDateFormat.toLower();
    QList<QPair<int, QChar>> order;
    for (const QChar c : {QLatin1Char('y'), QLatin1Char('m'), QLatin1Char('d')}) {
        const int at = lowerFmt.indexOf(c);
        order.append({at < 0 ? 99 : at, c});
    }
    std::sort(order.begin(), order.end());
    int year = QDate::currentDate().year(), month = 0, day = 0;
    int yearDigits = 4;
    if (parts.size() == 3) {
        QString seq;
        for (const auto& o : order)
            seq += o.second;
        if (parts.at(0).size() >= 3) // yyyy-mm-dd is read whatever the setting
            seq = QStringLiteral("ymd");
        for (int i = 0; i < 3; ++i) {
            const int v = parts.at(i).toInt();
            if (seq.at(i) == QLatin1Char('y')) {
                year = v;
                yearDigits = parts.at(i).size();
            } else if (seq.at(i) == QLatin1Char('m')) {
                month = v;
            } else {
                day = v;
            }
        }
    } else if (parts.size() == 2) {
        int k = 0;
        for (const auto& o : order) {
            if (o.second == QLatin1Char('y'))
                continue;
            (o.second == QLatin1Char('m') ? month : day) = parts.at(k++).toInt();
        }
    } else {
        return false;
    }
    return encode(twoDigitYear(year, yearDigits), month, day, 0, 0, 0, 0, value);
}

bool DateTimeFormatter::strToTime(const QString& text, const FormatSettings& settings,
                                  double* value)
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{1,2})(?::(\\d{1,2})(?::(\\d{1,2})(?:[.,](\\d{1,3}))?)?)?"
                       "\\s*(am|pm|a|p)?$"),
        QRegularExpression::CaseInsensitiveOption);
    QString t = text.trimmed();
    if (settings.timeSeparator != QLatin1Char(':'))
        t.replace(settings.timeSeparator, QLatin1Char(':'));
    if (!settings.timeAMString.isEmpty())
        t.replace(settings.timeAMString, QStringLiteral("am"), Qt::CaseInsensitive);
    if (!settings.timePMString.isEmpty())
        t.replace(settings.timePMString, QStringLiteral("pm"), Qt::CaseInsensitive);
    const auto m = re.match(t);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(5).isEmpty()))
        return false;
    int hour = m.captured(1).toInt();
    const QString ampm = m.captured(5).toLower();
    if (!ampm.isEmpty()) {
        if (hour < 1 || hour > 12)
            return false;
        hour = hour % 12 + (ampm.startsWith(QLatin1Char('p')) ? 12 : 0);
    }
    QString ms = m.captured(4);
    while (!ms.isEmpty() && ms.size() < 3)
        ms += QLatin1Char('0');
    return encode(1899, 12, 30, hour, m.captured(2).toInt(), m.captured(3).toInt(), ms.toInt(),
                  value);
}

bool DateTimeFormatter::strToDateTime(const QString& text, const FormatSettings& settings,
                                      double* value)
{
    const QString t = text.trimmed();
    if (strToDate(t, settings, value))
        return true;
    static const QRegularExpression split(QStringLiteral("\\s+|(?<=\\d)T(?=\\d)"));
    for (auto it = split.globalMatch(t); it.hasNext();) {
        const auto m = it.next();
        double date = 0, time = 0;
        if (strToDate(t.left(m.capturedStart()), settings, &date) &&
            strToTime(t.mid(m.capturedEnd()), settings, &time)) {
            *value = date >= 0 ? date + time : date - time;
            return true;
        }
    }
    return strToTime(t, settings, value);
}
