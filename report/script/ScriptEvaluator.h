#pragma once

#include "report/script/ScriptNode.h"
#include "report/script/ScriptValue.h"

#include <QStringList>

class IScriptScope;
class ScriptEngine;

// Walks one parsed expression against the engine's context, functions and settings.
// Variables are evaluated as expressions of their own, with a guard against cycles.
// Throws ScriptError; the engine turns it into a message.
class ScriptEvaluator
{
public:
    // A script's scope (may be null) adds its names before the evaluator's own.
    explicit ScriptEvaluator(ScriptEngine& engine, IScriptScope* scope = nullptr)
        : m_engine(engine), m_scope(scope)
    {
    }

    ScriptValue evaluate(const ScriptNode& node);
    // The values of node's children, in order.
    QList<ScriptValue> arguments(const ScriptNode& node, int from = 0);

    // Nodes in evaluation at once, across variables referring to variables.
    static constexpr int MaxDepth = 5000;

private:
    ScriptValue evaluateNode(const ScriptNode& node);
    ScriptValue field(const ScriptNode& node);
    ScriptValue variable(const ScriptNode& node);
    ScriptValue call(const ScriptNode& node);
    ScriptValue callUser(const ScriptNode& node, const QList<ScriptValue>& args);
    ScriptValue variableValue(const ScriptNode& node, const QString& name,
                              const QString& expression);
    bool systemValue(const QString& name, ScriptValue* value);
    ScriptValue list(const ScriptNode& node);

    ScriptEngine& m_engine;
    IScriptScope* m_scope = nullptr;
    int m_depth = 0;
    QStringList m_variables; // lower-case names of the variables being evaluated
};
