#pragma once

#include "report/script/FormatSettings.h"

#include <QString>

// Date-time conversions on date-time numbers (days since 1899-12-30):
// FormatDateTime ("yyyy-mm-dd hh:nn:ss", "dd/mm/yyyy", "ddd", "am/pm", "c", quoted
// literals), DateToStr, TimeToStr, DateTimeToStr and the parsers StrToDate,
// StrToTime and StrToDateTime.
class DateTimeFormatter
{
public:
    static QString formatDateTime(const QString& format, double value,
                                  const FormatSettings& settings);
    static QString dateToStr(double value, const FormatSettings& settings);
    static QString timeToStr(double value, const FormatSettings& settings);
    // Date, then the long time when the time of day is not midnight.
    static QString dateTimeToStr(double value, const FormatSettings& settings);

    // Parsers; false when the text is no date / time. Dates follow the order of the
    // short date format ("d/m/yyyy" reads 3/4/2024 as 3 April), and also read
    // yyyy-mm-dd; two-digit years fall into 1950..2049.
    static bool strToDate(const QString& text, const FormatSettings& settings, double* value);
    static bool strToTime(const QString& text, const FormatSettings& settings, double* value);
    static bool strToDateTime(const QString& text, const FormatSettings& settings, double* value);

    // Splits a date-time number; false outside the years 1..9999.
    static bool decode(double value, int* year, int* month, int* day, int* hour, int* minute,
                       int* second, int* msec);
    // False for an invalid date or time.
    static bool encode(int year, int month, int day, int hour, int minute, int second, int msec,
                       double* value);
};
