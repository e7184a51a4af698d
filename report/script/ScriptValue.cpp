#include "report/script/ScriptValue.h"

#include "report/script/DateTimeFormatter.h"
#include "report/script/FloatFormatter.h"
#include "report/script/ScriptObject.h"

#include <cmath>
#include <limits>

namespace {

const QDate Epoch(1899, 12, 30);

const FormatSettings& defaultSettings()
{
    static const FormatSettings settings;
    return settings;
}

// Rounds half to even: every float-to-integer conversion of the scripts does.
bool roundToInteger(double f, qint64* n)
{
    if (!std::isfinite(f) || f >= 9.2233720368547758e18 || f < -9.2233720368547758e18)
        return false;
    *n = static_cast<qint64>(std::nearbyint(f));
    return true;
}

bool readNumber(const QString& text, double* f)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    if (t.startsWith(QLatin1Char('$'))) {
        const qint64 n = t.mid(1).toLongLong(&ok, 16);
        *f = static_cast<double>(n);
        return ok;
    }
    *f = t.toDouble(&ok);
    return ok && std::isfinite(*f);
}

} // namespace

ScriptValue ScriptValue::fromInteger(qint64 value)
{
    ScriptValue v;
    v.m_type = Type::Integer;
    v.m_int = value;
    return v;
}

ScriptValue ScriptValue::fromObject(ScriptObject* object)
{
    ScriptValue v;
    if (object) {
        v.m_type = Type::Object;
        v.m_object = object;
    }
    return v;
}

ScriptValue ScriptValue::fromFloat(double value)
{
    ScriptValue v;
    v.m_type = Type::Float;
    v.m_float = value;
    return v;
}

ScriptValue ScriptValue::fromString(const QString& value)
{
    ScriptValue v;
    v.m_type = Type::String;
    v.m_string = value;
    return v;
}

ScriptValue ScriptValue::fromBoolean(bool value)
{
    ScriptValue v;
    v.m_type = Type::Boolean;
    v.m_int = value ? 1 : 0;
    return v;
}

ScriptValue ScriptValue::fromDateTime(double days)
{
    ScriptValue v;
    v.m_type = Type::DateTime;
    v.m_float = days;
    return v;
}

ScriptValue ScriptValue::fromDateTime(const QDateTime& value)
{
    if (!value.isValid())
        return ScriptValue();
    const QTime t = value.time();
    double days = 0;
    if (!DateTimeFormatter::encode(value.date().year(), value.date().month(), value.date().day(),
                                   t.hour(), t.minute(), t.second(), t.msec(), &days))
        return ScriptValue();
    return fromDateTime(days);
}

ScriptValue ScriptValue::fromDate(const QDate& value)
{
    if (!value.isValid())
        return ScriptValue();
    return fromDateTime(static_cast<double>(Epoch.daysTo(value)));
}

ScriptValue ScriptValue::fromVariant(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return ScriptValue();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return fromBoolean(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
        return fromInteger(value.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        if (value.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))
            return fromInteger(value.toLongLong());
        return fromFloat(value.toDouble());
    case QMetaType::Double:
    case QMetaType::Float:
        return fromFloat(value.toDouble());
    case QMetaType::QDate:
        return fromDate(value.toDate());
    case QMetaType::QDateTime:
        return fromDateTime(value.toDateTime());
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        return fromDateTime(t.msecsSinceStartOfDay() / 86400000.0);
    }
    default:
        return fromString(value.toString());
    }
}

bool ScriptValue::isNumeric() const
{
    return m_type == Type::Integer || m_type == Type::Float || m_type == Type::DateTime;
}

bool ScriptValue::isNumberLike() const
{
    double f = 0;
    return isNumeric() || (m_type == Type::String && readNumber(m_string, &f));
}

qint64 ScriptValue::toInteger(bool* ok) const
{
    bool good = true;
    qint64 n = 0;
    switch (m_type) {
    case Type::Null:
        break;
    case Type::Integer:
    case Type::Boolean:
        n = m_int;
        break;
    case Type::Float:
    case Type::DateTime:
        good = roundToInteger(m_float, &n);
        break;
    case Type::String: {
        n = m_string.trimmed().toLongLong(&good);
        double f = 0;
        if (!good && readNumber(m_string, &f))
            good = roundToInteger(f, &n);
        break;
    }
    case Type::Object:
        good = false;
        break;
    }
    if (ok)
        *ok = good;
    return good ? n : 0;
}

double ScriptValue::toFloat(bool* ok) const
{
    bool good = true;
    double f = 0;
    switch (m_type) {
    case Type::Null:
        break;
    case Type::Integer:
    case Type::Boolean:
        f = static_cast<double>(m_int);
        break;
    case Type::Float:
    case Type::DateTime:
        f = m_float;
        break;
    case Type::String:
        good = readNumber(m_string, &f);
        break;
    case Type::Object:
        good = false;
        break;
    }
    if (ok)
        *ok = good;
    return good ? f : 0.0;
}

bool ScriptValue::toBoolean(bool* ok) const
{
    bool good = true;
    bool b = false;
    switch (m_type) {
    case Type::Null:
        break;
    case Type::Integer:
    case Type::Boolean:
        b = m_int != 0;
        break;
    case Type::Float:
    case Type::DateTime:
        b = m_float != 0.0;
        break;
    case Type::String: {
        const QString t = m_string.trimmed();
        double f = 0;
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            b = true;
        else if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            b = false;
        else if (readNumber(t, &f))
            b = f != 0.0;
        else
            good = false;
        break;
    }
    case Type::Object:
        good = false;
        break;
    }
    if (ok)
        *ok = good;
    return b;
}

double ScriptValue::toDateTime(bool* ok) const
{
    if (m_type == Type::String) {
        double days = 0;
        const bool good = DateTimeFormatter::strToDateTime(m_string, defaultSettings(), &days);
        if (ok)
            *ok = good;
        return good ? days : 0.0;
    }
    return toFloat(ok);
}

QDateTime ScriptValue::toQDateTime() const
{
    bool ok = false;
    const double days = toDateTime(&ok);
    int y, mo, d, h, mi, s, ms;
    if (!ok || !DateTimeFormatter::decode(days, &y, &mo, &d, &h, &mi, &s, &ms))
        return QDateTime();
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

QString ScriptValue::toString() const
{
    return m_type == Type::String ? m_string : toString(defaultSettings());
}

QString ScriptValue::toString(const FormatSettings& settings) const
{
    switch (m_type) {
    case Type::Null:
        return QString();
    case Type::Integer:
        return QString::number(m_int);
    case Type::Float:
        return FloatFormatter::floatToStr(m_float, settings);
    case Type::String:
        return m_string;
    case Type::Boolean:
        return m_int ? QStringLiteral("True") : QStringLiteral("False");
    case Type::DateTime:
        return DateTimeFormatter::dateTimeToStr(m_float, settings);
    case Type::Object:
        return m_object->objectName();
    }
    return QString();
}

QVariant ScriptValue::toVariant() const
{
    switch (m_type) {
    case Type::Null:
        return QVariant();
    case Type::Integer:
        return QVariant(m_int);
    case Type::Float:
        return QVariant(m_float);
    case Type::String:
        return QVariant(m_string);
    case Type::Boolean:
        return QVariant(m_int != 0);
    case Type::DateTime:
        return QVariant(toQDateTime());
    case Type::Object:
        return QVariant(m_object->objectName());
    }
    return QVariant();
}

bool ScriptValue::operator==(const ScriptValue& other) const
{
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case Type::Null:
        return true;
    case Type::Integer:
    case Type::Boolean:
        return m_int == other.m_int;
    case Type::Float:
    case Type::DateTime:
        return m_float == other.m_float;
    case Type::String:
        return m_string == other.m_string;
    case Type::Object:
        return m_object == other.m_object;
    }
    return false;
}

QString ScriptValue::typeName(Type type)
{
    switch (type) {
    case Type::Null:
        return QStringLiteral("null");
    case Type::Integer:
        return QStringLiteral("integer");
    case Type::Float:
        return QStringLiteral("float");
    case Type::String:
        return QStringLiteral("string");
    case Type::Boolean:
        return QStringLiteral("boolean");
    case Type::DateTime:
        return QStringLiteral("date-time");
    case Type::Object:
        return QStringLiteral("object");
    }
    return QString();
}
