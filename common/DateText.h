#pragma once

#include <QDate>
#include <QString>
#include <QTime>

// Dates and times typed by people. Accepted: year-month-day with "-", "/" or "." between
// numbers (four-digit year, "2000-1-1" too) and the system locale's short and long forms;
// times as H:mm, H:mm:ss or H:mm:ss.zzz (24-hour) and the locale's forms.
class DateText
{
public:
    // Invalid QDate / QTime when the text is none.
    static QDate parseDate(const QString& text);
    static QTime parseTime(const QString& text);
};
