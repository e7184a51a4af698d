#include "common/DateText.h"

#include <QLocale>
#include <QRegularExpression>

QDate DateText::parseDate(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QDate();
    static const QRegularExpression numeric(
        QStringLiteral("^(\\d{4})([-/.])(\\d{1,2})\\2(\\d{1,2})$"));
    const auto m = numeric.match(t);
    if (m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    const QLocale locale = QLocale::system();
    for (const auto format : {QLocale::ShortFormat, QLocale::LongFormat}) {
        const QDate d = locale.toDate(t, format);
        if (d.isValid())
            return d;
    }
    return QDate();
}

QTime DateText::parseTime(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QTime();
    static const QRegularExpression numeric(
        QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d{1,3}))?)?$"));
    const auto m = numeric.match(t);
    if (m.hasMatch()) {
        const QString ms = m.captured(4);
        return QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                     ms.isEmpty() ? 0 : ms.leftJustified(3, QLatin1Char('0')).toInt());
    }
    const QLocale locale = QLocale::system();
    for (const auto format : {QLocale::ShortFormat, QLocale::LongFormat}) {
        const QTime time = locale.toTime(t, format);
        if (time.isValid())
            return time;
    }
    return QTime();
}
