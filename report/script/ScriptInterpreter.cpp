#include "report/script/ScriptInterpreter.h"

#include "report/script/IScriptHost.h"
#include "report/script/ScriptBudget.h"
#include "report/script/ScriptEngine.h"
#include "report/script/ScriptError.h"
#include "report/script/ScriptObject.h"
#include "report/script/ScriptOperators.h"

#include <exception>

namespace {

using Kind = ScriptStatement::Kind;
using NodeKind = ScriptNode::Kind;

[[noreturn]] void raise(int position, const QString& message)
{
    throw ScriptError{position, message};
}

class Counter
{
public:
    Counter(int* value, int limit, int position, const char* what) : m_value(value)
    {
        if (++*m_value > limit) {
            --*m_value;
            raise(position,
                  QStringLiteral("%1 (more than %2)").arg(QLatin1String(what)).arg(limit));
        }
    }
    ~Counter() { --*m_value; }
    Counter(const Counter&) = delete;
    Counter& operator=(const Counter&) = delete;

private:
    int* m_value;
};

// Keeps a pointer for the lifetime of a scope and puts the old value back.
template <typename T> class Override
{
public:
    Override(T** target, T* value) : m_target(target), m_saved(*target) { *target = value; }
    ~Override() { *m_target = m_saved; }
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;

private:
    T** m_target;
    T* m_saved;
};

const char* loopName(Kind kind)
{
    return kind == Kind::While ? "while" : kind == Kind::Repeat ? "repeat" : "for";
}

} // namespace

ScriptInterpreter::ScriptInterpreter(ScriptEngine& engine, const ScriptProgram& program,
                                     IScriptHost* host)
    : m_engine(engine), m_program(program), m_host(host), m_evaluator(engine, this)
{
}

ScriptInterpreter::~ScriptInterpreter() = default;

ScriptInterpreter::VarType ScriptInterpreter::typeOf(const QString& typeName)
{
    static const QHash<QString, VarType> types = {
        {"integer", VarType::Integer},   {"longint", VarType::Integer},
        {"int64", VarType::Integer},     {"cardinal", VarType::Integer},
        {"word", VarType::Integer},      {"byte", VarType::Integer},
        {"smallint", VarType::Integer},  {"shortint", VarType::Integer},
        {"longword", VarType::Integer},  {"extended", VarType::Float},
        {"double", VarType::Float},      {"real", VarType::Float},
        {"single", VarType::Float},      {"currency", VarType::Float},
        {"string", VarType::String},     {"ansistring", VarType::String},
        {"widestring", VarType::String}, {"unicodestring", VarType::String},
        {"char", VarType::String},       {"widechar", VarType::String},
        {"boolean", VarType::Boolean},   {"tdatetime", VarType::DateTime},
        {"tdate", VarType::DateTime},    {"ttime", VarType::DateTime}};
    return types.value(typeName.toLower(), VarType::Variant);
}

ScriptValue ScriptInterpreter::convert(const ScriptValue& value, VarType type, const QString& name,
                                       int position)
{
    bool ok = true;
    ScriptValue out;
    switch (type) {
    case VarType::Variant:
        return value;
    case VarType::Integer:
        out = ScriptValue::fromInteger(value.toInteger(&ok));
        break;
    case VarType::Float:
        out = ScriptValue::fromFloat(value.toFloat(&ok));
        break;
    case VarType::String:
        ok = value.type() != ScriptValue::Type::Object;
        out = ScriptValue::fromString(value.toString());
        break;
    case VarType::Boolean:
        out = ScriptValue::fromBoolean(value.toBoolean(&ok));
        break;
    case VarType::DateTime:
        out = ScriptValue::fromDateTime(value.toDateTime(&ok));
        break;
    }
    if (!ok) {
        static const char* names[] = {"Variant", "Integer", "Extended",
                                      "String",  "Boolean", "TDateTime"};
        raise(position, QStringLiteral("type mismatch: %1 is %2, not '%3'")
                            .arg(name, QLatin1String(names[int(type)]), value.toString()));
    }
    return out;
}

bool ScriptInterpreter::guarded(const QString& where, QString* error,
                                const std::function<void()>& body)
{
    // A handler run from inside another (Engine.ShowBand) shares the outer run's count.
    const size_t frames = m_frames.size();
    const size_t withs = m_with.size();
    const int nesting = m_nesting;
    if (frames == 0 && nesting == 0)
        m_steps = 0;
    // Loops of the outer run are not this run's: a runaway here names its own statement.
    const Override<const ScriptStatement> outerLoop(&m_loop, nullptr);
    QString reason;
    int position = 0;
    try {
        body();
        return true;
    } catch (const ScriptError& e) {
        position = e.position;
        reason = e.message;
    } catch (const std::exception& e) {
        reason = QString::fromLocal8Bit(e.what());
    } catch (...) {
        reason = QStringLiteral("the script failed");
    }
    // A failed run leaves no frames behind for the next event.
    dropFrames(frames);
    m_with.resize(withs);
    m_nesting = nesting;
    int line = 0, column = 0;
    m_program.lineColumn(position, &line, &column);
    if (error) {
        *error = QStringLiteral("%1: error in script at line %2, column %3: %4")
                     .arg(where)
                     .arg(line)
                     .arg(column)
                     .arg(reason);
    }
    return false;
}

qint64 ScriptInterpreter::textChars(const ScriptValue& value)
{
    return value.type() == ScriptValue::Type::String ? value.toString().size() : 0;
}

void ScriptInterpreter::countText(const ScriptValue& before, const ScriptValue& after, int position)
{
    const qint64 grows = textChars(after) - textChars(before);
    if (grows > 0 && m_liveChars + grows > m_limits.maxLiveTextChars) {
        const QString routine =
            m_frames.empty() ? QStringLiteral("the main block") : m_frames.back().routine->name;
        raise(position, QStringLiteral("the script's texts would hold more than %1 characters "
                                       "together (%2 MB) in %3")
                            .arg(m_limits.maxLiveTextChars)
                            .arg(m_limits.maxLiveTextChars * 2 >> 20)
                            .arg(routine));
    }
    m_liveChars += grows;
}

void ScriptInterpreter::dropFrames(size_t keep)
{
    m_frames.resize(keep);
    // Counted again: a failure may come between counting a text and storing it.
    m_liveChars = 0;
    for (const Slot& slot : std::as_const(m_globals))
        m_liveChars += textChars(slot.value);
    for (const Frame& frame : m_frames) {
        for (const Slot& slot : frame.locals)
            m_liveChars += textChars(slot.value);
    }
}

void ScriptInterpreter::declare(QHash<QString, Slot>* into, const ScriptDeclaration& d,
                                bool constant)
{
    Slot slot;
    slot.type = typeOf(d.typeName);
    slot.constant = constant;
    if (d.value) {
        slot.value = convert(m_evaluator.evaluate(*d.value), slot.type, d.name, d.position);
    } else {
        slot.value = convert(slot.type == VarType::String ? ScriptValue::fromString(QString())
                                                          : ScriptValue(),
                             slot.type, d.name, d.position);
    }
    // A name declared twice replaces its slot.
    countText(into->value(d.key).value, slot.value, d.position);
    into->insert(d.key, slot);
}

void ScriptInterpreter::setupGlobals()
{
    if (m_globalsReady)
        return;
    m_globalsReady = true;
    for (const ScriptDeclaration& d : m_program.constants)
        declare(&m_globals, d, true);
    for (const ScriptDeclaration& d : m_program.variables)
        declare(&m_globals, d, false);
}

bool ScriptInterpreter::runMain(const QString& where, QString* error)
{
    return guarded(where, error, [this] {
        setupGlobals();
        if (m_program.main)
            execute(*m_program.main);
    });
}

bool ScriptInterpreter::callRoutine(const QString& name, const QList<ScriptValue>& args,
                                    const QString& where, QString* error)
{
    const ScriptRoutine* routine = m_program.routine(name);
    return guarded(where, error, [&] {
        setupGlobals();
        if (!routine)
            raise(0, QStringLiteral("there is no procedure \"%1\"").arg(name));
        runRoutine(*routine, nullptr, args.mid(0, qsizetype(routine->parameters.size())),
                   routine->position);
    });
}

void ScriptInterpreter::step(int position)
{
    ++m_steps;
    if (m_steps > m_limits.maxSteps)
        stopRunaway(position, QString());
    // One statement's expressions are one evaluation; the rest of the preparation shares
    // the step count and the deadline.
    ScriptBudget& budget = m_engine.budget();
    budget.startEvaluation();
    QString reason;
    if (!budget.step(&reason))
        stopRunaway(position, reason);
}

void ScriptInterpreter::stopRunaway(int position, const QString& reason) const
{
    if (m_loop) {
        const QLatin1String kind(loopName(m_loop->kind));
        if (reason.isEmpty()) {
            raise(m_loop->position,
                  QStringLiteral("the %1 loop runs too long (more than %2 steps); is it endless?")
                      .arg(kind)
                      .arg(m_limits.maxSteps));
        }
        raise(m_loop->position, QStringLiteral("the %1 loop stopped: %2").arg(kind, reason));
    }
    if (!reason.isEmpty())
        raise(position, reason);
    QString message =
        QStringLiteral("the script runs too long (more than %1 steps)").arg(m_limits.maxSteps);
    if (!m_frames.empty())
        message += QStringLiteral(" in %1").arg(m_frames.back().routine->name);
    raise(position, message);
}

ScriptValue ScriptInterpreter::runRoutine(const ScriptRoutine& routine, const ScriptNode* callNode,
                                          const QList<ScriptValue>& args, int position)
{
    Counter depth(&m_nesting, m_limits.maxNesting, position, "statements are nested too deeply");
    if (int(m_frames.size()) >= m_limits.maxCallDepth) {
        raise(position, QStringLiteral("calls are nested too deeply (more than %1) in %2")
                            .arg(m_limits.maxCallDepth)
                            .arg(routine.name));
    }
    if (args.size() != qsizetype(routine.parameters.size())) {
        raise(position, QStringLiteral("%1 needs %2 argument(s), not %3")
                            .arg(routine.name)
                            .arg(routine.parameters.size())
                            .arg(args.size()));
    }
    Frame frame;
    frame.routine = &routine;
    for (size_t i = 0; i < routine.parameters.size(); ++i) {
        const ScriptRoutine::Parameter& p = routine.parameters[i];
        Slot slot;
        slot.type = typeOf(p.typeName);
        slot.value = convert(args.at(qsizetype(i)), slot.type, p.name, position);
        countText(frame.locals.value(p.key).value, slot.value, position);
        frame.locals.insert(p.key, slot);
    }
    if (routine.isFunction) {
        Slot result;
        result.type = typeOf(routine.resultType);
        frame.locals.insert(QStringLiteral("result"), result);
    }
    m_frames.push_back(std::move(frame));
    const size_t withDepth = m_with.size();
    // The frame is on the stack from here: constants may refer to the parameters.
    for (const ScriptDeclaration& d : routine.constants)
        declare(&m_frames.back().locals, d, true);
    for (const ScriptDeclaration& d : routine.variables)
        declare(&m_frames.back().locals, d, false);
    execute(*routine.body);
    Frame done = std::move(m_frames.back());
    m_frames.pop_back();
    for (const Slot& slot : std::as_const(done.locals))
        m_liveChars -= textChars(slot.value);
    m_with.resize(withDepth);
    // "var" parameters hand their last value back to the caller's variable.
    if (callNode) {
        for (size_t i = 0; i < routine.parameters.size(); ++i) {
            const ScriptRoutine::Parameter& p = routine.parameters[i];
            const size_t child = i;
            if (!p.byReference || child >= callNode->children.size())
                continue;
            const ScriptNode& arg = *callNode->children[child];
            if (arg.kind == NodeKind::Variable || arg.kind == NodeKind::Member ||
                arg.kind == NodeKind::Index)
                assign(arg, done.locals.value(p.key).value);
        }
    }
    return routine.isFunction ? done.locals.value(QStringLiteral("result")).value : ScriptValue();
}

ScriptInterpreter::Slot* ScriptInterpreter::findSlot(const QString& key)
{
    if (!m_frames.empty()) {
        Frame& frame = m_frames.back();
        auto it = frame.locals.find(key);
        if (it != frame.locals.end())
            return &it.value();
        // Inside a function its own name stands for its result.
        if (frame.routine->isFunction && key == frame.routine->name.toLower())
            return &frame.locals[QStringLiteral("result")];
    }
    auto it = m_globals.find(key);
    return it != m_globals.end() ? &it.value() : nullptr;
}

bool ScriptInterpreter::condition(const ScriptNode& node)
{
    const ScriptValue v = m_evaluator.evaluate(node);
    bool ok = false;
    const bool b = v.toBoolean(&ok);
    if (!ok)
        raise(node.position,
              QStringLiteral("a condition must be True or False, not '%1'").arg(v.toString()));
    return b;
}

ScriptInterpreter::Flow ScriptInterpreter::execute(const ScriptStatement& s)
{
    step(s.position);
    Counter nesting(&m_nesting, m_limits.maxNesting, s.position,
                    "statements are nested too deeply");
    switch (s.kind) {
    case Kind::Empty:
        return Flow::Normal;
    case Kind::Block:
        for (const auto& child : s.statements) {
            const Flow flow = execute(*child);
            if (flow != Flow::Normal)
                return flow;
        }
        return Flow::Normal;
    case Kind::Assign:
        assign(*s.expressions[0], m_evaluator.evaluate(*s.expressions[1]));
        return Flow::Normal;
    case Kind::Call:
        callStatement(*s.expressions[0]);
        return Flow::Normal;
    case Kind::If:
        if (condition(*s.expressions[0]))
            return execute(*s.statements[0]);
        return s.statements.size() > 1 ? execute(*s.statements[1]) : Flow::Normal;
    case Kind::Case:
        return executeCase(s);
    case Kind::While: {
        const Override<const ScriptStatement> loop(&m_loop, &s);
        while (condition(*s.expressions[0])) {
            const Flow flow = execute(*s.statements[0]);
            if (flow == Flow::Break)
                break;
            if (flow == Flow::Exit)
                return flow;
            step(s.position);
        }
        return Flow::Normal;
    }
    case Kind::Repeat: {
        const Override<const ScriptStatement> loop(&m_loop, &s);
        for (;;) {
            step(s.position);
            const Flow flow = execute(*s.statements[0]);
            if (flow == Flow::Break)
                break;
            if (flow == Flow::Exit)
                return flow;
            if (condition(*s.expressions[0]))
                break;
        }
        return Flow::Normal;
    }
    case Kind::For:
        return executeFor(s);
    case Kind::With:
        return executeWith(s);
    case Kind::Exit:
        return Flow::Exit;
    case Kind::Break:
        return Flow::Break;
    case Kind::Continue:
        return Flow::Continue;
    }
    return Flow::Normal;
}

ScriptInterpreter::Flow ScriptInterpreter::executeCase(const ScriptStatement& s)
{
    const ScriptValue selector = m_evaluator.evaluate(*s.expressions[0]);
    for (const ScriptStatement::CaseBranch& branch : s.branches) {
        for (const ScriptStatement::CaseLabel& label : branch.labels) {
            const ScriptValue low = m_evaluator.evaluate(*label.low);
            bool match = false;
            if (label.high) {
                const ScriptValue high = m_evaluator.evaluate(*label.high);
                match = ScriptOperators::compare(selector, low) >= 0 &&
                        ScriptOperators::compare(selector, high) <= 0;
            } else {
                match = ScriptOperators::compare(selector, low) == 0;
            }
            if (match)
                return execute(*branch.body);
        }
    }
    return s.otherwise ? execute(*s.otherwise) : Flow::Normal;
}

ScriptInterpreter::Flow ScriptInterpreter::executeFor(const ScriptStatement& s)
{
    const ScriptNode& variable = *s.expressions[0];
    bool ok1 = false, ok2 = false;
    const ScriptValue firstValue = m_evaluator.evaluate(*s.expressions[1]);
    const ScriptValue lastValue = m_evaluator.evaluate(*s.expressions[2]);
    const qint64 first = firstValue.toInteger(&ok1);
    const qint64 last = lastValue.toInteger(&ok2);
    if (!ok1 || !ok2)
        raise(s.position, QStringLiteral("the bounds of a for loop must be whole numbers"));
    const qint64 stepBy = s.downto ? -1 : 1;
    const Override<const ScriptStatement> loop(&m_loop, &s);
    for (qint64 i = first; s.downto ? i >= last : i <= last; i += stepBy) {
        step(s.position);
        assign(variable, ScriptValue::fromInteger(i));
        const Flow flow = execute(*s.statements[0]);
        if (flow == Flow::Break)
            break;
        if (flow == Flow::Exit)
            return flow;
        if (i == last)
            break; // no overflow past the last value
    }
    return Flow::Normal;
}

ScriptInterpreter::Flow ScriptInterpreter::executeWith(const ScriptStatement& s)
{
    const size_t depth = m_with.size();
    for (const auto& expression : s.expressions)
        m_with.push_back(objectOf(*expression));
    Flow flow = Flow::Normal;
    try {
        flow = execute(*s.statements[0]);
    } catch (...) {
        m_with.resize(depth);
        throw;
    }
    m_with.resize(depth);
    return flow;
}

void ScriptInterpreter::assign(const ScriptNode& target, const ScriptValue& value)
{
    QString error;
    switch (target.kind) {
    case NodeKind::Variable: {
        const QString& key = target.key.isEmpty() ? target.name.toLower() : target.key;
        if (Slot* slot = findSlot(key)) {
            if (slot->constant)
                raise(target.position, QStringLiteral("%1 is a constant").arg(target.name));
            ScriptValue converted = convert(value, slot->type, target.name, target.position);
            countText(slot->value, converted, target.position);
            slot->value = std::move(converted);
            return;
        }
        for (auto it = m_with.rbegin(); it != m_with.rend(); ++it) {
            ScriptValue current;
            if ((*it)->property(target.name, &current, &error)) {
                if (!(*it)->setProperty(target.name, value, &error))
                    raise(target.position, error);
                return;
            }
        }
        ScriptValue global;
        if (m_host && m_host->global(key, &global))
            raise(
                target.position,
                QStringLiteral("cannot assign to %1; name one of its properties").arg(target.name));
        raise(target.position, QStringLiteral("unknown variable \"%1\"").arg(target.name));
    }
    case NodeKind::Member: {
        ScriptObject* object = objectOf(*target.children[0]);
        if (!object->setProperty(target.name, value, &error))
            raise(target.position, error);
        return;
    }
    case NodeKind::Index: {
        ScriptObject* object = objectOf(*target.children[0]);
        const ScriptValue index = m_evaluator.evaluate(*target.children[1]);
        if (!object->setItem(index, value, &error))
            raise(target.position, error);
        return;
    }
    default:
        raise(target.position, QStringLiteral("cannot assign to this expression"));
    }
}

void ScriptInterpreter::callStatement(const ScriptNode& node)
{
    QString error;
    if (node.kind == NodeKind::Member) {
        // Engine.NewPage, Memo1.Memo.Clear: a method without arguments.
        ScriptObject* object = objectOf(*node.children[0]);
        ScriptValue result;
        if (!object->method(node.name, {}, &result, &error))
            raise(node.position, error);
        return;
    }
    if (node.kind == NodeKind::Variable) {
        const QString& key = node.key.isEmpty() ? node.name.toLower() : node.key;
        if (const ScriptRoutine* routine = m_program.routinesByKey.value(key)) {
            runRoutine(*routine, &node, {}, node.position);
            return;
        }
        for (auto it = m_with.rbegin(); it != m_with.rend(); ++it) {
            ScriptValue result;
            if ((*it)->method(node.name, {}, &result, &error))
                return;
        }
        if (m_host && m_host->hasFunction(key)) {
            ScriptValue result;
            if (!m_host->callFunction(key, {}, &result, &error))
                raise(node.position, error);
            return;
        }
    }
    // Calls of routines, host and built-in functions; methods with arguments.
    m_evaluator.evaluate(node);
}

ScriptObject* ScriptInterpreter::objectOf(const ScriptNode& node)
{
    ScriptValue value;
    if (node.kind == NodeKind::Variable && !node.bracketed) {
        if (!identifier(node, &value))
            raise(node.position, QStringLiteral("unknown object \"%1\"").arg(node.name));
    } else {
        value = m_evaluator.evaluate(node);
    }
    if (ScriptObject* object = value.object())
        return object;
    raise(node.position, QStringLiteral("%1 is no object").arg(value.toString()));
}

bool ScriptInterpreter::identifier(const ScriptNode& node, ScriptValue* value)
{
    const QString& key = node.key.isEmpty() ? node.name.toLower() : node.key;
    if (Slot* slot = findSlot(key)) {
        *value = slot->value;
        return true;
    }
    QString error;
    for (auto it = m_with.rbegin(); it != m_with.rend(); ++it) {
        if ((*it)->property(node.name, value, &error))
            return true;
    }
    if (const ScriptRoutine* routine = m_program.routinesByKey.value(key)) {
        if (!routine->parameters.empty()) {
            raise(node.position, QStringLiteral("%1 needs %2 argument(s)")
                                     .arg(routine->name)
                                     .arg(routine->parameters.size()));
        }
        *value = runRoutine(*routine, &node, {}, node.position);
        return true;
    }
    if (m_host && m_host->global(key, value))
        return true;
    if (m_host && m_host->hasFunction(key)) {
        if (!m_host->callFunction(key, {}, value, &error))
            raise(node.position, error);
        return true;
    }
    return false;
}

bool ScriptInterpreter::call(const ScriptNode& node, ScriptEvaluator& evaluator, ScriptValue* value)
{
    const QString& key = node.key.isEmpty() ? node.name.toLower() : node.key;
    if (const ScriptRoutine* routine = m_program.routinesByKey.value(key)) {
        *value = runRoutine(*routine, &node, evaluator.arguments(node), node.position);
        return true;
    }
    if (m_host && m_host->hasFunction(key)) {
        QString error;
        if (!m_host->callFunction(key, evaluator.arguments(node), value, &error))
            raise(node.position, error);
        return true;
    }
    return false;
}

ScriptValue ScriptInterpreter::access(const ScriptNode& node, ScriptEvaluator& evaluator)
{
    const ScriptNode& base = *node.children[0];
    QString error;
    ScriptValue result;
    switch (node.kind) {
    case NodeKind::Member: {
        // Source.Field without quotes reads a data field when Source is no object.
        if (base.kind == NodeKind::Variable && !base.bracketed) {
            ScriptValue object;
            if (!identifier(base, &object)) {
                IScriptContext* context = m_engine.context();
                if (context && context->fieldValue(base.name, node.name, &result))
                    return result;
                raise(base.position, QStringLiteral("unknown object \"%1\"").arg(base.name));
            }
            if (!object.object())
                raise(base.position, QStringLiteral("%1 is no object").arg(base.name));
            if (!object.object()->property(node.name, &result, &error))
                raise(node.position, error);
            return result;
        }
        if (!objectOf(base)->property(node.name, &result, &error))
            raise(node.position, error);
        return result;
    }
    case NodeKind::Method: {
        ScriptObject* object = objectOf(base);
        if (!object->method(node.name, evaluator.arguments(node, 1), &result, &error))
            raise(node.position, error);
        return result;
    }
    case NodeKind::Index: {
        ScriptObject* object = objectOf(base);
        if (!object->item(evaluator.evaluate(*node.children[1]), &result, &error))
            raise(node.position, error);
        return result;
    }
    default:
        raise(node.position, QStringLiteral("unknown expression element"));
    }
}
