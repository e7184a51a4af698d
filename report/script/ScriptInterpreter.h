#pragma once

#include "report/script/IScriptScope.h"
#include "report/script/ScriptEvaluator.h"
#include "report/script/ScriptLimits.h"
#include "report/script/ScriptProgram.h"

#include <QHash>
#include <QList>
#include <QString>

#include <deque>
#include <functional>
#include <vector>

class IScriptHost;
class ScriptEngine;
class ScriptObject;

// Runs a parsed script: its main block and its routines on request (event handlers),
// with the engine's functions, context and announced user functions for expressions and
// the host's objects. Global variables keep their values between runs. Every failure,
// limits included, comes back as "<where>: error in script at line L, column C: <reason>".
// Each statement and loop turn counts against the run's own step limit and against the
// engine's budget (the preparation's steps and deadline); the expression work of one
// statement is counted as one evaluation, so a runaway loop is reported as the loop.
class ScriptInterpreter : private IScriptScope
{
public:
    ScriptInterpreter(ScriptEngine& engine, const ScriptProgram& program, IScriptHost* host);
    ~ScriptInterpreter() override;
    ScriptInterpreter(const ScriptInterpreter&) = delete;
    ScriptInterpreter& operator=(const ScriptInterpreter&) = delete;

    void setLimits(const ScriptLimits& limits) { m_limits = limits; }

    // Sets the global variables and constants up, then runs the main block.
    bool runMain(const QString& where, QString* error);
    bool hasRoutine(const QString& name) const { return m_program.routine(name) != nullptr; }
    // Calls a routine with up to as many arguments as it declares (a handler declared
    // without Sender gets none).
    bool callRoutine(const QString& name, const QList<ScriptValue>& args, const QString& where,
                     QString* error);

private:
    enum class VarType
    {
        Variant,
        Integer,
        Float,
        String,
        Boolean,
        DateTime
    };
    struct Slot
    {
        ScriptValue value;
        VarType type = VarType::Variant;
        bool constant = false;
    };
    struct Frame
    {
        const ScriptRoutine* routine = nullptr;
        QHash<QString, Slot> locals;
    };
    enum class Flow
    {
        Normal,
        Break,
        Continue,
        Exit
    };

    bool guarded(const QString& where, QString* error, const std::function<void()>& body);
    // Keeps the count of characters in variables when a slot's text changes from before
    // to after; stops the script when together they pass the limit.
    void countText(const ScriptValue& before, const ScriptValue& after, int position);
    // Leaves the first keep frames (a failed run) and counts the texts again.
    void dropFrames(size_t keep);
    static qint64 textChars(const ScriptValue& value);
    void setupGlobals();
    Flow execute(const ScriptStatement& statement);
    Flow executeCase(const ScriptStatement& statement);
    Flow executeFor(const ScriptStatement& statement);
    Flow executeWith(const ScriptStatement& statement);
    void assign(const ScriptNode& target, const ScriptValue& value);
    void callStatement(const ScriptNode& node);
    bool condition(const ScriptNode& node);
    ScriptValue runRoutine(const ScriptRoutine& routine, const ScriptNode* callNode,
                           const QList<ScriptValue>& args, int position);
    void step(int position);
    [[noreturn]] void stopRunaway(int position, const QString& reason) const;
    Slot* findSlot(const QString& key);
    ScriptObject* objectOf(const ScriptNode& node);
    void declare(QHash<QString, Slot>* into, const ScriptDeclaration& d, bool constant);
    static VarType typeOf(const QString& typeName);
    static ScriptValue convert(const ScriptValue& value, VarType type, const QString& name,
                               int position);

    bool identifier(const ScriptNode& node, ScriptValue* value) override;
    bool call(const ScriptNode& node, ScriptEvaluator& evaluator, ScriptValue* value) override;
    ScriptValue access(const ScriptNode& node, ScriptEvaluator& evaluator) override;

    ScriptEngine& m_engine;
    const ScriptProgram& m_program;
    IScriptHost* m_host;
    ScriptEvaluator m_evaluator;
    ScriptLimits m_limits;
    QHash<QString, Slot> m_globals;
    bool m_globalsReady = false;
    std::deque<Frame> m_frames;
    std::vector<ScriptObject*> m_with;
    const ScriptStatement* m_loop = nullptr; // the innermost loop being run
    qint64 m_steps = 0;
    int m_nesting = 0;
    qint64 m_liveChars = 0; // characters held by globals and the frames' locals
};
