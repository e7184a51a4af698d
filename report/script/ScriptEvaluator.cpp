#include "report/script/ScriptEvaluator.h"

#include "report/script/IScriptScope.h"
#include "report/script/ScriptEngine.h"
#include "report/script/ScriptError.h"
#include "report/script/ScriptFunctions.h"
#include "report/script/ScriptOperators.h"
#include "report/script/TextBound.h"

#include <exception>

namespace {

[[noreturn]] void raise(const ScriptNode& node, const QString& message)
{
    throw ScriptError{node.position, message};
}

} // namespace

ScriptValue ScriptEvaluator::evaluate(const ScriptNode& node)
{
    if (m_depth >= MaxDepth)
        raise(node, QStringLiteral("expression is nested too deeply"));
    QString reason;
    if (!m_engine.m_budget.step(&reason))
        raise(node, reason);
    ++m_depth;
    try {
        ScriptValue value = evaluateNode(node);
        --m_depth;
        return value;
    } catch (...) {
        --m_depth;
        throw;
    }
}

ScriptValue ScriptEvaluator::evaluateNode(const ScriptNode& node)
{
    switch (node.kind) {
    case ScriptNode::Kind::Literal:
        return node.value;
    case ScriptNode::Kind::Field:
        return field(node);
    case ScriptNode::Kind::Variable:
        return variable(node);
    case ScriptNode::Kind::Call:
        return call(node);
    case ScriptNode::Kind::Unary: {
        const ScriptValue a = evaluate(*node.children.at(0));
        ScriptValue r;
        QString error;
        if (!ScriptOperators::unary(node.op, a, &r, &error))
            raise(node, error);
        return r;
    }
    case ScriptNode::Kind::Binary: {
        const ScriptValue a = evaluate(*node.children.at(0));
        const ScriptValue b = evaluate(*node.children.at(1));
        ScriptValue r;
        QString error;
        if (!ScriptOperators::binary(node.op, a, b, &r, &error))
            raise(node, error);
        return r;
    }
    case ScriptNode::Kind::List:
        return list(node);
    case ScriptNode::Kind::Member:
    case ScriptNode::Kind::Method:
    case ScriptNode::Kind::Index:
        if (!m_scope)
            raise(node, QStringLiteral("objects are only reachable from scripts"));
        return m_scope->access(node, *this);
    }
    raise(node, QStringLiteral("unknown expression element"));
}

ScriptValue ScriptEvaluator::list(const ScriptNode& node)
{
    // [expr] inside an expression groups like parentheses ("[[Page] + 1]").
    if (node.children.size() == 1)
        return evaluate(*node.children.at(0));
    if (!m_scope)
        raise(node, QStringLiteral("a list [...] is only allowed as an argument of Format"));
    // A script's set of flags ([fsBold, fsItalic]): the flags' bits joined.
    qint64 bits = 0;
    for (const auto& child : node.children) {
        const ScriptValue v = evaluate(*child);
        bool ok = false;
        const qint64 n = v.type() == ScriptValue::Type::Integer ? v.toInteger(&ok) : 0;
        if (!ok)
            raise(*child, QStringLiteral("a set holds flags, not '%1'").arg(v.toString()));
        bits |= n;
    }
    return ScriptValue::fromInteger(bits);
}

ScriptValue ScriptEvaluator::field(const ScriptNode& node)
{
    IScriptContext* context = m_engine.context();
    ScriptValue value;
    if (context && context->fieldValue(node.name, node.field, &value))
        return value;
    // <a.b> without quotes may be a variable with a dot in its name.
    const QString whole = node.name + QLatin1Char('.') + node.field;
    QString expression;
    if (node.dotted && context && context->variableExpression(whole, &expression))
        return variableValue(node, whole, expression);
    raise(node,
          QStringLiteral("unknown field \"%1\" of data source \"%2\"").arg(node.field, node.name));
}

bool ScriptEvaluator::systemValue(const QString& name, ScriptValue* value)
{
    IScriptContext* context = m_engine.context();
    if (context && context->systemVariable(name, value))
        return true;
    // Date, Time and Now from the clock when the report does not fix them.
    const ScriptFunctions::Builtin* builtin = ScriptFunctions::find(name);
    if (builtin && builtin->minArgs == 0) {
        QString error;
        return builtin->impl({}, m_engine.formatSettings(), value, &error);
    }
    return false;
}

ScriptValue ScriptEvaluator::variable(const ScriptNode& node)
{
    const QString& name = node.name;
    if (!node.bracketed) {
        const QString lower = name.toLower();
        if (lower == QLatin1String("true"))
            return ScriptValue::fromBoolean(true);
        if (lower == QLatin1String("false"))
            return ScriptValue::fromBoolean(false);
        if (lower == QLatin1String("null") || lower == QLatin1String("nil"))
            return ScriptValue();
        ScriptValue value;
        if (m_scope && m_scope->identifier(node, &value))
            return value;
    }
    IScriptContext* context = m_engine.context();
    QString expression;
    if (context && context->variableExpression(name, &expression))
        return variableValue(node, name, expression);
    ScriptValue value;
    if (systemValue(name, &value))
        return value;
    if (!node.bracketed) {
        const UserFunctionList::Function* f = m_engine.userFunctions().find(name);
        if (f && f->parameters.isEmpty())
            return callUser(node, {});
    }
    raise(node, QStringLiteral("unknown variable \"%1\"").arg(name));
}

ScriptValue ScriptEvaluator::variableValue(const ScriptNode& node, const QString& name,
                                           const QString& expression)
{
    const QString key = name.toLower();
    if (m_variables.contains(key)) {
        QStringList chain = m_variables;
        chain << key;
        raise(node, QStringLiteral("variable \"%1\" refers to itself (%2)")
                        .arg(name, chain.mid(chain.indexOf(key)).join(QStringLiteral(" -> "))));
    }
    if (m_variables.size() >= ScriptEngine::MaxVariableDepth)
        raise(node, QStringLiteral("variables refer to each other too deeply at \"%1\"").arg(name));
    if (expression.trimmed().isEmpty())
        return ScriptValue();
    QString parseError;
    const auto parsed = m_engine.parse(expression, &parseError);
    if (!parsed)
        raise(node, QStringLiteral("variable \"%1\" = %2").arg(name, parseError));
    m_variables << key;
    try {
        ScriptValue value = evaluate(*parsed);
        m_variables.removeLast();
        return value;
    } catch (const ScriptError& e) {
        m_variables.removeLast();
        raise(node, QStringLiteral("variable \"%1\" = \"%2\", position %3: %4")
                        .arg(name, expression)
                        .arg(e.position + 1)
                        .arg(e.message));
    }
}

QList<ScriptValue> ScriptEvaluator::arguments(const ScriptNode& node, int from)
{
    QList<ScriptValue> args;
    for (size_t i = size_t(from); i < node.children.size(); ++i)
        args << evaluate(*node.children[i]);
    return args;
}

ScriptValue ScriptEvaluator::call(const ScriptNode& node)
{
    const QString& name = node.name;
    if (ScriptValue value; m_scope && m_scope->call(node, *this, &value))
        return value;
    if (m_engine.userFunctions().find(name))
        return callUser(node, arguments(node));
    if (name.compare(QLatin1String("IIF"), Qt::CaseInsensitive) == 0) {
        if (node.children.size() != 3)
            raise(node, QStringLiteral("IIF needs 3 arguments, not %1").arg(node.children.size()));
        const ScriptValue condition = evaluate(*node.children.at(0));
        bool ok = false;
        const bool b = condition.toBoolean(&ok);
        if (!ok)
            raise(*node.children.at(0),
                  QStringLiteral("IIF needs a condition, not '%1'").arg(condition.toString()));
        // Only the chosen branch runs, so IIF(x <> 0, 1 / x, 0) is safe.
        return evaluate(*node.children.at(b ? 1 : 2));
    }
    const ScriptFunctions::Builtin* builtin = ScriptFunctions::find(name);
    if (!builtin)
        raise(node, QStringLiteral("unknown function \"%1\"").arg(name));
    ScriptValue value;
    if (builtin->minArgs == 0 && node.children.empty() && systemValue(name, &value))
        return value;
    QList<ScriptValue> args;
    for (const auto& child : node.children) {
        // Format('%d %s', [a, b]): the list supplies the arguments.
        if (child->kind == ScriptNode::Kind::List && node.children.size() == 2 &&
            child.get() == node.children.at(1).get()) {
            args << arguments(*child);
        } else {
            args << evaluate(*child);
        }
    }
    const int count = static_cast<int>(args.size());
    if (count < builtin->minArgs || count > builtin->maxArgs) {
        const QString wanted =
            builtin->minArgs == builtin->maxArgs
                ? QString::number(builtin->minArgs)
                : QStringLiteral("%1 to %2").arg(builtin->minArgs).arg(builtin->maxArgs);
        raise(node, QStringLiteral("%1 needs %2 argument(s), not %3")
                        .arg(QLatin1String(builtin->name), wanted)
                        .arg(count));
    }
    QString error;
    if (!builtin->impl(args, m_engine.formatSettings(), &value, &error))
        raise(node, QStringLiteral("%1: %2").arg(QLatin1String(builtin->name), error));
    // Functions that can grow a text check it before building it; this catches the rest
    // (case mapping, display formats) before the text goes further.
    if (value.type() == ScriptValue::Type::String && !TextBound::fits(value.toString().size()))
        raise(node,
              QStringLiteral("%1: %2").arg(QLatin1String(builtin->name), TextBound::tooLong()));
    return value;
}

ScriptValue ScriptEvaluator::callUser(const ScriptNode& node, const QList<ScriptValue>& args)
{
    const UserFunctionList::Function* f = m_engine.userFunctions().find(node.name);
    if (args.size() != f->parameters.size())
        raise(node, QStringLiteral("%1 needs %2 argument(s), not %3")
                        .arg(f->name)
                        .arg(f->parameters.size())
                        .arg(args.size()));
    QList<ScriptValue> converted;
    for (int i = 0; i < args.size(); ++i) {
        ScriptValue v;
        QString error;
        if (!UserFunctionList::convertArgument(args.at(i), f->parameters.at(i).typeName, &v,
                                               &error))
            raise(node, QStringLiteral("%1, argument %2: %3").arg(f->name).arg(i + 1).arg(error));
        converted << v;
    }
    if (!m_engine.m_handler)
        raise(node, QStringLiteral("function %1 has no handler").arg(f->name));
    ScriptValue result;
    QString error;
    bool ok = false;
    try {
        ok = m_engine.m_handler(node.name, converted, &result, &error);
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = QStringLiteral("the function failed");
    }
    if (!ok)
        raise(node, QStringLiteral("%1: %2").arg(
                        f->name, error.isEmpty() ? QStringLiteral("the function failed") : error));
    return result;
}
