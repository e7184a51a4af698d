#include "report/script/ScriptOperators.h"

#include <cmath>

namespace {

using Op = ScriptNode::Op;
using Type = ScriptValue::Type;

QString symbol(Op op)
{
    switch (op) {
    case Op::Add:
        return QStringLiteral("+");
    case Op::Sub:
    case Op::Neg:
        return QStringLiteral("-");
    case Op::Mul:
        return QStringLiteral("*");
    case Op::Div:
        return QStringLiteral("/");
    case Op::IntDiv:
        return QStringLiteral("div");
    case Op::Mod:
        return QStringLiteral("mod");
    case Op::And:
        return QStringLiteral("and");
    case Op::Or:
        return QStringLiteral("or");
    case Op::Xor:
        return QStringLiteral("xor");
    case Op::Shl:
        return QStringLiteral("shl");
    case Op::Shr:
        return QStringLiteral("shr");
    case Op::Not:
        return QStringLiteral("not");
    case Op::Plus:
        return QStringLiteral("+");
    default:
        return QStringLiteral("?");
    }
}

QString describe(const ScriptValue& v)
{
    if (v.type() == Type::String)
        return QStringLiteral("'%1'").arg(v.toString());
    return QStringLiteral("%1 %2").arg(ScriptValue::typeName(v.type()), v.toString());
}

bool cannot(Op op, const ScriptValue& a, const ScriptValue& b, QString* error)
{
    *error =
        QStringLiteral("cannot apply '%1' to %2 and %3").arg(symbol(op), describe(a), describe(b));
    return false;
}

// A number that takes part in arithmetic: numbers as they are, numeric strings read,
// null as integer zero.
bool numberOf(const ScriptValue& v, ScriptValue* n)
{
    switch (v.type()) {
    case Type::Null:
        *n = ScriptValue::fromInteger(0);
        return true;
    case Type::Integer:
    case Type::Float:
    case Type::DateTime:
        *n = v;
        return true;
    case Type::String: {
        bool ok = false;
        const qint64 i = v.toString().trimmed().toLongLong(&ok);
        if (ok) {
            *n = ScriptValue::fromInteger(i);
            return true;
        }
        const double f = v.toFloat(&ok);
        if (ok)
            *n = ScriptValue::fromFloat(f);
        return ok;
    }
    case Type::Boolean:
    case Type::Object:
        return false;
    }
    return false;
}

bool arithmetic(Op op, const ScriptValue& a, const ScriptValue& b, ScriptValue* r, QString* error)
{
    ScriptValue x, y;
    if (!numberOf(a, &x) || !numberOf(b, &y))
        return cannot(op, a, b, error);
    if (op == Op::IntDiv || op == Op::Mod || op == Op::Shl || op == Op::Shr) {
        bool okx = false, oky = false;
        const qint64 i = x.toInteger(&okx);
        const qint64 j = y.toInteger(&oky);
        if (!okx || !oky)
            return cannot(op, a, b, error);
        if ((op == Op::IntDiv || op == Op::Mod) && j == 0) {
            *error = QStringLiteral("division by zero");
            return false;
        }
        if (op == Op::IntDiv)
            *r = (i == std::numeric_limits<qint64>::min() && j == -1)
                     ? ScriptValue::fromFloat(-static_cast<double>(i))
                     : ScriptValue::fromInteger(i / j);
        else if (op == Op::Mod)
            *r = ScriptValue::fromInteger(j == -1 ? 0 : i % j);
        else if (op == Op::Shl)
            *r = ScriptValue::fromInteger(
                j < 0 || j > 63 ? 0 : static_cast<qint64>(static_cast<quint64>(i) << j));
        else
            *r = ScriptValue::fromInteger(
                j < 0 || j > 63 ? 0 : static_cast<qint64>(static_cast<quint64>(i) >> j));
        return true;
    }
    if (op == Op::Div) {
        const double d = y.toFloat();
        if (d == 0.0) {
            *error = QStringLiteral("division by zero");
            return false;
        }
        *r = ScriptValue::fromFloat(x.toFloat() / d);
        return true;
    }
    if (x.type() == Type::Integer && y.type() == Type::Integer) {
        qint64 out = 0;
        const qint64 i = x.toInteger(), j = y.toInteger();
        bool overflow = false;
        if (op == Op::Add)
            overflow = __builtin_add_overflow(i, j, &out);
        else if (op == Op::Sub)
            overflow = __builtin_sub_overflow(i, j, &out);
        else
            overflow = __builtin_mul_overflow(i, j, &out);
        if (!overflow) {
            *r = ScriptValue::fromInteger(out);
            return true;
        }
    }
    const double f = x.toFloat(), g = y.toFloat();
    const double out = op == Op::Add ? f + g : op == Op::Sub ? f - g : f * g;
    const bool xDate = x.type() == Type::DateTime, yDate = y.type() == Type::DateTime;
    // A date moved by days stays a date; the distance of two dates is a number of days.
    if ((op == Op::Add && xDate != yDate) || (op == Op::Sub && xDate && !yDate))
        *r = ScriptValue::fromDateTime(out);
    else
        *r = ScriptValue::fromFloat(out);
    return true;
}

bool logical(Op op, const ScriptValue& a, const ScriptValue& b, ScriptValue* r, QString* error)
{
    const bool boolean = a.type() == Type::Boolean || b.type() == Type::Boolean;
    if (boolean) {
        bool oka = false, okb = false;
        const bool x = a.toBoolean(&oka), y = b.toBoolean(&okb);
        if (!oka || !okb)
            return cannot(op, a, b, error);
        *r = ScriptValue::fromBoolean(op == Op::And  ? (x && y)
                                      : op == Op::Or ? (x || y)
                                                     : (x != y));
        return true;
    }
    bool oka = false, okb = false;
    // Texts "True"/"False" (a variable holding a condition) read as booleans.
    const bool ba = a.toBoolean(&oka), bb = b.toBoolean(&okb);
    if (a.type() == Type::String && b.type() != Type::Integer && oka && okb) {
        *r = ScriptValue::fromBoolean(op == Op::And  ? (ba && bb)
                                      : op == Op::Or ? (ba || bb)
                                                     : (ba != bb));
        return true;
    }
    ScriptValue x, y;
    if (!numberOf(a, &x) || !numberOf(b, &y) || x.type() != Type::Integer ||
        y.type() != Type::Integer)
        return cannot(op, a, b, error);
    const qint64 i = x.toInteger(), j = y.toInteger();
    *r = ScriptValue::fromInteger(op == Op::And ? (i & j) : op == Op::Or ? (i | j) : (i ^ j));
    return true;
}

int sign(double d)
{
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

} // namespace

int ScriptOperators::compare(const ScriptValue& a, const ScriptValue& b)
{
    if (a.isNull() && b.isNull())
        return 0;
    // Report objects (scripts only) are equal when they are the same object.
    if (a.type() == Type::Object || b.type() == Type::Object)
        return a.object() == b.object() ? 0 : 1;
    if (a.isNull() || b.isNull()) {
        const ScriptValue& other = a.isNull() ? b : a;
        const int nullFirst = a.isNull() ? -1 : 1;
        if (other.type() == Type::String)
            return other.toString().isEmpty() ? 0 : nullFirst;
        return nullFirst;
    }
    if (a.type() == Type::Boolean && b.type() == Type::Boolean)
        return int(a.toBoolean()) - int(b.toBoolean());
    if (a.type() == Type::String && b.type() == Type::String) {
        const int c = a.toString().compare(b.toString());
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    // A date against a text holding a date
    if ((a.type() == Type::DateTime && b.type() == Type::String) ||
        (b.type() == Type::DateTime && a.type() == Type::String)) {
        bool oka = false, okb = false;
        const double x = a.toDateTime(&oka), y = b.toDateTime(&okb);
        if (oka && okb)
            return sign(x - y);
    }
    bool oka = false, okb = false;
    const double x = a.toFloat(&oka), y = b.toFloat(&okb);
    if (oka && okb && a.type() != Type::Boolean && b.type() != Type::Boolean)
        return sign(x - y);
    const int c = a.toString().compare(b.toString());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool ScriptOperators::binary(Op op, const ScriptValue& a, const ScriptValue& b, ScriptValue* result,
                             QString* error)
{
    if ((a.type() == Type::Object || b.type() == Type::Object) && op != Op::Eq && op != Op::Ne)
        return cannot(op, a, b, error);
    switch (op) {
    case Op::Add:
        if (a.type() == Type::String || b.type() == Type::String) {
            ScriptValue x, y;
            const bool joins = !(numberOf(a, &x) && numberOf(b, &y)) ||
                               (a.type() == Type::String && b.type() == Type::String) ||
                               a.isNull() || b.isNull();
            if (joins) {
                if (a.type() == Type::Boolean || b.type() == Type::Boolean)
                    return cannot(op, a, b, error);
                const QString left = a.toString();
                const QString right = b.toString();
                if (left.size() + right.size() > MaxTextLength) {
                    *error = QStringLiteral("the joined text would be longer than %1 characters")
                                 .arg(MaxTextLength);
                    return false;
                }
                *result = ScriptValue::fromString(left + right);
                return true;
            }
        }
        if (a.isNull() && b.isNull()) {
            *result = ScriptValue();
            return true;
        }
        return arithmetic(op, a, b, result, error);
    case Op::Sub:
    case Op::Mul:
    case Op::Div:
    case Op::IntDiv:
    case Op::Mod:
    case Op::Shl:
    case Op::Shr:
        if (a.isNull() && b.isNull()) {
            *result = ScriptValue();
            return true;
        }
        return arithmetic(op, a, b, result, error);
    case Op::And:
    case Op::Or:
    case Op::Xor:
        return logical(op, a, b, result, error);
    case Op::Eq:
        *result = ScriptValue::fromBoolean(compare(a, b) == 0);
        return true;
    case Op::Ne:
        *result = ScriptValue::fromBoolean(compare(a, b) != 0);
        return true;
    case Op::Lt:
        *result = ScriptValue::fromBoolean(compare(a, b) < 0);
        return true;
    case Op::Gt:
        *result = ScriptValue::fromBoolean(compare(a, b) > 0);
        return true;
    case Op::Le:
        *result = ScriptValue::fromBoolean(compare(a, b) <= 0);
        return true;
    case Op::Ge:
        *result = ScriptValue::fromBoolean(compare(a, b) >= 0);
        return true;
    default:
        *error = QStringLiteral("unknown operator");
        return false;
    }
}

bool ScriptOperators::unary(Op op, const ScriptValue& a, ScriptValue* result, QString* error)
{
    if (a.type() == Type::Object) {
        *error = QStringLiteral("cannot apply '%1' to %2").arg(symbol(op), describe(a));
        return false;
    }
    if (op == Op::Not) {
        if (a.type() == Type::Integer) {
            *result = ScriptValue::fromInteger(~a.toInteger());
            return true;
        }
        bool ok = false;
        const bool b = a.toBoolean(&ok);
        if (!ok) {
            *error = QStringLiteral("cannot apply 'not' to %1").arg(describe(a));
            return false;
        }
        *result = ScriptValue::fromBoolean(!b);
        return true;
    }
    if (a.isNull()) {
        *result = ScriptValue();
        return true;
    }
    ScriptValue n;
    if (!numberOf(a, &n)) {
        *error = QStringLiteral("cannot apply '%1' to %2").arg(symbol(op), describe(a));
        return false;
    }
    if (op == Op::Plus) {
        *result = n;
    } else if (n.type() == Type::Integer && n.toInteger() != std::numeric_limits<qint64>::min()) {
        *result = ScriptValue::fromInteger(-n.toInteger());
    } else {
        *result = ScriptValue::fromFloat(-n.toFloat());
    }
    return true;
}
