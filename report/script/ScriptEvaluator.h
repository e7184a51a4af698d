#pragma once

#include "report/script/ScriptNode.h"
#include "report/script/ScriptValue.h"

#include <QStringList>

class ScriptEngine;

// Walks one parsed expression against the engine's context, functions and settings.
// Variables are evaluated as expressions of their own, with a guard against cycles.
// Throws ScriptError; the engine turns it into a message.
class ScriptEvaluator
{
public:
    explicit ScriptEvaluator(ScriptEngine& engine) : m_engine(engine) {}

    ScriptValue evaluate(const ScriptNode& node);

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
    QList<ScriptValue> arguments(const ScriptNode& node);

    ScriptEngine& m_engine;
    int m_depth = 0;
    QStringList m_variables; // lower-case names of the variables being evaluated
};
