#pragma once

#include "report/script/FormatSettings.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

class ScriptObject;

// One value of the expression language: null, integer, float, string, boolean, date-time,
// or (in scripts) a report object. Date-times are held as the report engine's own numbers: days
// since 1899-12-30 with the time of day as the fraction, so date arithmetic (Date + 1) works.
class ScriptValue
{
public:
    enum class Type
    {
        Null,
        Integer,
        Float,
        String,
        Boolean,
        DateTime,
        Object
    };

    ScriptValue() = default;
    static ScriptValue fromInteger(qint64 value);
    static ScriptValue fromFloat(double value);
    static ScriptValue fromString(const QString& value);
    static ScriptValue fromBoolean(bool value);
    // Days since 1899-12-30; the fraction is the time of day.
    static ScriptValue fromDateTime(double days);
    static ScriptValue fromDateTime(const QDateTime& value);
    static ScriptValue fromDate(const QDate& value);
    // QVariant of a data table: numbers, texts, booleans, dates and times; invalid gives null.
    static ScriptValue fromVariant(const QVariant& value);
    // Not owned: the script's host keeps its objects for the whole run.
    static ScriptValue fromObject(ScriptObject* object);

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    ScriptObject* object() const { return m_type == Type::Object ? m_object : nullptr; }
    // Integer, Float or DateTime.
    bool isNumeric() const;
    // Integer, Float, DateTime, or a string that reads as a number.
    bool isNumberLike() const;

    // Conversions; ok (when given) says whether the value could be read as the type.
    // Strings are read with '.' as decimal separator; null reads as 0, "" and false.
    qint64 toInteger(bool* ok = nullptr) const;
    double toFloat(bool* ok = nullptr) const;
    bool toBoolean(bool* ok = nullptr) const;
    double toDateTime(bool* ok = nullptr) const;
    QDateTime toQDateTime() const;
    // Plain text of the value: FloatToStr for floats, "True"/"False", DateTimeToStr.
    QString toString(const FormatSettings& settings) const;
    QString toString() const;
    QVariant toVariant() const;

    // Same type and same content; for tests and caches.
    bool operator==(const ScriptValue& other) const;

    // Name of the type for messages ("integer", "string", ...).
    static QString typeName(Type type);

private:
    Type m_type = Type::Null;
    qint64 m_int = 0;
    double m_float = 0.0;
    QString m_string;
    ScriptObject* m_object = nullptr;
};
