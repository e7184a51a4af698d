/*
 * Connects a report's script to the layout pass. load() parses the text, fills a table of
 * lower-case names with the script's objects, collects the event handlers and builds the
 * interpreter last. Without an interpreter start(), stop() and fire() succeed and do nothing.
 * Otherwise start() runs the main block, and fire() leads through handle() and run() to a routine.
 * What the script changes is either saved by touch() and restored by the destructor, or kept as
 * variable overrides in the shared context.
 */
#include "report/render/ReportScriptRuntime.h"

#include "report/core/TfrxBand.h"
#include "report/core/TfrxReport.h"
#include "report/render/ReportScriptContext.h"
#include "report/render/ScriptComponentObject.h"
#include "report/script/ScriptEngine.h"
#include "report/script/ScriptError.h"
#include "report/script/ScriptInterpreter.h"
#include "report/script/ScriptObject.h"
#include "report/script/ScriptProgramParser.h"

namespace {

QString unknown(const QString& object, const QString& name)
{
    return QStringLiteral("unknown property \"%1\" of %2").arg(name, object);
}

// Engine: the layout's position and page, new pages and columns, bands on request.
class EngineObject : public ScriptObject
{
public:
    explicit EngineObject(ReportScriptRuntime& runtime) : m_runtime(runtime) {}
    QString objectName() const override { return QStringLiteral("Engine"); }
    bool property(const QString& name, ScriptValue* value, QString* error) override
    {
        // The layout supplies its values as callbacks, so each read gives the position at that
        // moment. A callback that is not set reads as 0.0 and is not an error.
        const ReportScriptRuntime::Layout& l = m_runtime.layout();
        const QString key = name.toLower();
        const std::function<double()>* read = key == u"pageheight"  ? &l.pageHeight
                                              : key == u"pagewidth" ? &l.pageWidth
                                              : key == u"curx"      ? &l.curX
                                              : key == u"cury"      ? &l.curY
                                              : key == u"freespace" ? &l.freeSpace
                                                                    : nullptr;
        if (read) {
            *value = ScriptValue::fromFloat(*read ? (*read)() : 0.0);
            return true;
        }
        if (key == u"finalpass") {
            *value = ScriptValue::fromBoolean(l.finalPass);
            return true;
        }
        *error = unknown(objectName(), name);
        return false;
    }
    bool setProperty(const QString& name, const ScriptValue& value, QString* error) override
    {
        const ReportScriptRuntime::Layout& l = m_runtime.layout();
        const QString key = name.toLower();
        // Only the two cursor coordinates can be written. Assigning to a readable name such as
        // PageHeight ends in the same unknown-property error as a misspelt one.
        const std::function<void(double)>* write = key == u"curx"   ? &l.setCurX
                                                   : key == u"cury" ? &l.setCurY
                                                                    : nullptr;
        if (!write) {
            *error = unknown(objectName(), name);
            return false;
        }
        bool ok = false;
        const double d = value.toFloat(&ok);
        // Booleans are refused by type, apart from the conversion check, so CurY := True is a type
        // mismatch whatever toFloat() makes of it.
        if (!ok || value.type() == ScriptValue::Type::Boolean) {
            *error = QStringLiteral("type mismatch: Engine.%1 takes a number, not '%2'")
                         .arg(name, value.toString());
            return false;
        }
        // The position is clamped to one million either way, so 5e7 arrives as 1e6. With no setter
        // the assignment is accepted and has no effect.
        if (*write)
            (*write)(qBound(-1e6, d, 1e6));
        return true;
    }
    bool method(const QString& name, const QList<ScriptValue>& args, ScriptValue* result,
                QString* error) override
    {
        const ReportScriptRuntime::Layout& l = m_runtime.layout();
        const QString key = name.toLower();
        // A callback that is not set counts as success, so a script using it runs on. One that is
        // set reports its own failure through error. The argument count is part of the match:
        // NewPage with an argument falls through to the base class at the end.
        if (key == u"newpage" && args.isEmpty())
            return !l.newPage || l.newPage(error);
        if (key == u"newcolumn" && args.isEmpty())
            return !l.newColumn || l.newColumn(error);
        // This only records the request and returns success, so the call itself does not break off
        // the running routine.
        if (key == u"stopreport" && args.isEmpty()) {
            m_runtime.requestStop();
            return true;
        }
        if (key == u"showband" && args.size() == 1) {
            // Both casts can yield null: the first for a value that is not a report component, the
            // second for a component that is not a band. Either way the script gets the error
            // below instead of a call with a null band.
            auto* object = dynamic_cast<ScriptComponentObject*>(args.at(0).object());
            auto* band = object ? dynamic_cast<TfrxBand*>(&object->component()) : nullptr;
            if (!band) {
                *error = QStringLiteral("Engine.ShowBand needs a band, not '%1'")
                             .arg(args.at(0).toString());
                return false;
            }
            return !l.showBand || l.showBand(band, error);
        }
        return ScriptObject::method(name, args, result, error);
    }

private:
    ReportScriptRuntime& m_runtime;
};

// Report.Variables['name']: the report's variables, read and written.
class VariablesObject : public ScriptObject
{
public:
    explicit VariablesObject(ReportScriptRuntime& runtime) : m_runtime(runtime) {}
    QString objectName() const override { return QStringLiteral("Report.Variables"); }
    bool property(const QString& name, ScriptValue*, QString* error) override
    {
        *error = unknown(objectName(), name);
        return false;
    }
    bool setProperty(const QString& name, const ScriptValue&, QString* error) override
    {
        *error = unknown(objectName(), name);
        return false;
    }
    bool item(const ScriptValue& index, ScriptValue* value, QString* error) override
    {
        // Reading evaluates the variable's expression at every access, so the result can differ
        // between two reads.
        return m_runtime.variable(index.toString(), value, error);
    }
    bool setItem(const ScriptValue& index, const ScriptValue& value, QString* error) override
    {
        // Writing stores an override in the context and leaves the report's own variable list as
        // it is.
        return m_runtime.setVariable(index.toString(), value, error);
    }

private:
    ReportScriptRuntime& m_runtime;
};

// Holds the Variables object by value, so the pointer handed to scripts stays good as long as this
// object, which the runtime keeps in m_own.
class ReportObject : public ScriptObject
{
public:
    explicit ReportObject(ReportScriptRuntime& runtime) : m_variables(runtime) {}
    QString objectName() const override { return QStringLiteral("Report"); }
    bool property(const QString& name, ScriptValue* value, QString* error) override
    {
        if (name.compare(QLatin1String("Variables"), Qt::CaseInsensitive) == 0) {
            *value = ScriptValue::fromObject(&m_variables);
            return true;
        }
        *error = unknown(objectName(), name);
        return false;
    }
    bool setProperty(const QString& name, const ScriptValue&, QString* error) override
    {
        *error = unknown(objectName(), name);
        return false;
    }

private:
    VariablesObject m_variables;
};

// Names are lower case because lookups arrive that way. Colours keep red in the lowest byte: clred
// is 0x0000FF and clblue 0xFF0000. Font styles and frame sides are single bits that can be added,
// so fsbold plus fsitalic is 3, while the alignments are plain numbers that exclude each other.
const QHash<QString, qint64>& constants()
{
    static const QHash<QString, qint64> map = {
        {"clblack", 0x000000},  {"clmaroon", 0x000080}, {"clgreen", 0x008000},
        {"clolive", 0x008080},  {"clnavy", 0x800000},   {"clpurple", 0x800080},
        {"clteal", 0x808000},   {"clgray", 0x808080},   {"clgrey", 0x808080},
        {"clsilver", 0xC0C0C0}, {"clred", 0x0000FF},    {"cllime", 0x00FF00},
        {"clyellow", 0x00FFFF}, {"clblue", 0xFF0000},   {"clfuchsia", 0xFF00FF},
        {"claqua", 0xFFFF00},   {"clwhite", 0xFFFFFF},  {"clnone", 0x1FFFFFFF},
        {"haleft", 0},          {"haright", 1},         {"hacenter", 2},
        {"hablock", 3},         {"vatop", 0},           {"vabottom", 1},
        {"vacenter", 2},        {"fsbold", 1},          {"fsitalic", 2},
        {"fsunderline", 4},     {"fsstrikeout", 8},     {"ftleft", 1},
        {"ftright", 2},         {"fttop", 4},           {"ftbottom", 8}};
    return map;
}

// Turns a script value into the text that a variable stores, since variables are kept as
// expressions and evaluated when read. Null becomes empty text, which variableExpression() later
// hands out as ''.
QString expressionOf(const ScriptValue& value)
{
    switch (value.type()) {
    case ScriptValue::Type::Null:
        return QString();
    case ScriptValue::Type::Integer:
        return QString::number(value.toInteger());
    case ScriptValue::Type::Float:
    case ScriptValue::Type::DateTime:
        // Seventeen significant digits bring a double back unchanged, so 0.1 is stored as
        // 0.10000000000000001. A date is stored as its plain number.
        return QString::number(value.toFloat(), 'g', 17);
    case ScriptValue::Type::Boolean:
        return value.toBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    case ScriptValue::Type::String:
    case ScriptValue::Type::Object:
        break;
    }
    // A text is the variable's expression, as the report's own variables are.
    return value.toString();
}

} // namespace

ReportScriptRuntime::ReportScriptRuntime(TfrxReport& report, ScriptEngine& engine,
                                         ReportScriptContext& context)
    : m_report(report), m_engine(engine), m_context(context)
{
}

ReportScriptRuntime::~ReportScriptRuntime()
{
    // The interpreter was built on this object and on the parsed program, so it goes before
    // anything it could reach is put back. The report and the context must still exist here, as
    // both are written to.
    m_interpreter.reset();
    // The pass is over: the format gets back what the script changed.
    for (auto it = m_saved.begin(); it != m_saved.end(); ++it)
        it.key()->setProperties(it.value());
    m_context.clearVariableOverrides();
}

// Takes effect only once load() has built an interpreter; limits set earlier are dropped.
void ReportScriptRuntime::setLimits(const ScriptLimits& limits)
{
    if (m_interpreter)
        m_interpreter->setLimits(limits);
}

// True does not mean that a script will run: an empty text, another script language and a program
// with nothing in it also succeed, all leaving m_interpreter null. Only a parse error returns
// false.
bool ReportScriptRuntime::load(QString* error)
{
    m_context.clearVariableOverrides();
    const QString text = m_report.ScriptText();
    if (text.trimmed().isEmpty())
        return true;
    if (m_report.ScriptLanguage().compare(QLatin1String("PascalScript"), Qt::CaseInsensitive) !=
        0) {
        warn(QStringLiteral("scripts in %1 are not run").arg(m_report.ScriptLanguage()));
        return true;
    }
    try {
        m_program = ScriptProgramParser::parse(text);
    } catch (const ScriptError& e) {
        // The parser reports a plain offset into the text. A temporary program holding just that
        // text converts it to the line and column shown to the user.
        int line = 0, column = 0;
        ScriptProgram located;
        located.text = text;
        located.lineColumn(e.position, &line, &column);
        if (error) {
            *error = QStringLiteral("script: error in script at line %1, column %2: %3")
                         .arg(line)
                         .arg(column)
                         .arg(e.message);
        }
        return false;
    }
    if (m_program->isEmpty()) {
        m_program.reset();
        return true;
    }
    // m_own owns the two objects while the name table holds bare pointers to them. They are
    // allocated one by one, so the pointers survive when m_own grows.
    m_own.push_back(std::make_unique<EngineObject>(*this));
    m_globals.insert(QStringLiteral("engine"), ScriptValue::fromObject(m_own.back().get()));
    m_own.push_back(std::make_unique<ReportObject>(*this));
    m_globals.insert(QStringLiteral("report"), ScriptValue::fromObject(m_own.back().get()));

    QList<TfrxComponent*> all = m_report.Root().descendants();
    for (TfrxComponent* c : all) {
        const QString name = c->name();
        // Every report object is reachable by name, also kinds drawn by a plain view.
        if (name.isEmpty() || c->kind() == Frx::Kind::Element)
            continue;
        const QString key = name.toLower();
        // The first holder of a name keeps it. Engine and Report are entered before this loop, so
        // a component with one of those names does not replace them, and of two components that
        // differ only in case the earlier one is found.
        if (!m_globals.contains(key))
            m_globals.insert(key, ScriptValue::fromObject(objectFor(c)));
    }
    // The root joins the list only now: it can have print handlers like any component but gets no
    // entry in the name table above.
    all.prepend(&m_report.Root());
    for (const TfrxComponent* c : all) {
        Handlers h{c->prop(QStringLiteral("OnBeforePrint")), c->prop(QStringLiteral("OnAfterData")),
                   c->prop(QStringLiteral("OnAfterPrint"))};
        // Only components with at least one handler are stored, so for all others fire() ends
        // after a single lookup.
        if (!h.beforePrint.isEmpty() || !h.afterData.isEmpty() || !h.afterPrint.isEmpty())
            m_handlers.insert(c, h);
    }
    // Built last, because its presence is what tells the other methods that names and handlers are
    // ready.
    m_interpreter = std::make_unique<ScriptInterpreter>(m_engine, *m_program, this);
    return true;
}

ScriptObject* ReportScriptRuntime::objectFor(const TfrxComponent* component)
{
    if (!component)
        return nullptr;
    // One wrapper per component, made on first use, so a script meets the same object by name and
    // as an event's sender. m_objects finds it and m_objectStore owns it.
    if (ScriptComponentObject* object = m_objects.value(component))
        return object;
    auto object =
        std::make_unique<ScriptComponentObject>(const_cast<TfrxComponent&>(*component), *this);
    m_objects.insert(component, object.get());
    m_objectStore.push_back(std::move(object));
    return m_objectStore.back().get();
}

// Must be called before a component is changed. Only the first call saves its properties; a later
// one would otherwise store values already altered by the script, and the destructor would restore
// those.
void ReportScriptRuntime::touch(TfrxComponent& component)
{
    if (!m_saved.contains(&component))
        m_saved.insert(&component, component.properties());
}

void ReportScriptRuntime::warn(const QString& text)
{
    // Repeated texts are dropped and the list stops at 100, so a handler that warns for every
    // record cannot flood it.
    if (!m_warnings.contains(text) && m_warnings.size() < 100)
        m_warnings << text;
}

bool ReportScriptRuntime::variable(const QString& name, ScriptValue* value, QString* error)
{
    QString expression;
    // The context looks at script overrides before the report's own variables, so a value set
    // earlier in the pass is what gets evaluated here. The error pointer must not be null, unlike
    // in load() and run().
    if (!m_context.variableExpression(name, &expression)) {
        *error = QStringLiteral("unknown variable \"%1\"").arg(name);
        return false;
    }
    if (!m_engine.evaluate(expression, value, error))
        return false;
    return true;
}

bool ReportScriptRuntime::setVariable(const QString& name, const ScriptValue& value, QString* error)
{
    // Fails only when the name is new and 10000 are held already; changing a variable that has
    // been set before keeps working at the limit.
    if (m_context.setVariableOverride(name, expressionOf(value)))
        return true;
    *error = QStringLiteral("cannot set variable \"%1\": the script has set %2 variables already")
                 .arg(name)
                 .arg(ReportScriptContext::MaxVariableOverrides);
    return false;
}

bool ReportScriptRuntime::global(const QString& key, ScriptValue* value)
{
    // Script objects come before the constants, so a component named clRed hides the colour. The
    // key must be lower case already, as it is compared exactly.
    if (const auto it = m_globals.constFind(key); it != m_globals.constEnd()) {
        *value = it.value();
        return true;
    }
    if (const auto it = constants().constFind(key); it != constants().constEnd()) {
        *value = ScriptValue::fromInteger(it.value());
        return true;
    }
    return false;
}

// These names must match the ones handled in callFunction(): a name listed only here would always
// end in its argument count error.
bool ReportScriptRuntime::hasFunction(const QString& key) const
{
    return key == u"set" || key == u"get" || key == u"showmessage";
}

bool ReportScriptRuntime::callFunction(const QString& key, const QList<ScriptValue>& args,
                                       ScriptValue* result, QString* error)
{
    if (key == u"set" && args.size() == 2)
        return setVariable(args.at(0).toString(), args.at(1), error);
    // Get shares its path with Report.Variables[...], and Set likewise, so both spellings see the
    // same overrides.
    if (key == u"get" && args.size() == 1)
        return variable(args.at(0).toString(), result, error);
    if (key == u"showmessage" && args.size() == 1) {
        // No window may wait for a person while a label prints.
        warn(QStringLiteral("script message: %1").arg(args.at(0).toString()));
        return true;
    }
    *error = QStringLiteral("wrong number of arguments (%1) for %2").arg(args.size()).arg(key);
    return false;
}

bool ReportScriptRuntime::run(const QString& routine, const TfrxComponent* sender,
                              const QString& where, QString* error)
{
    // A handler may request a page or show a band, and printing that can fire more handlers, so
    // run() can be entered again before it returns. The limit turns an endless chain into an error
    // instead of a stack overflow.
    if (m_eventNesting >= MaxEventNesting) {
        if (error)
            *error = QStringLiteral("%1: events call each other too deeply (more than %2)")
                         .arg(where)
                         .arg(MaxEventNesting);
        return false;
    }
    ++m_eventNesting;
    QList<ScriptValue> args;
    // The component that raised the event is passed as the routine's single argument; with no
    // sender the list stays empty.
    if (sender)
        args << ScriptValue::fromObject(objectFor(sender));
    const bool ok = m_interpreter->callRoutine(routine, args, where, error);
    // Lowered after failures as well, otherwise failed events would use up the nesting limit for
    // later ones.
    --m_eventNesting;
    return ok;
}

bool ReportScriptRuntime::start(QString* error)
{
    // A stop requested in an earlier run must not end this one, so the flag is cleared before any
    // script code executes.
    m_stopRequested = false;
    if (!m_interpreter)
        return true;
    // The main block runs ahead of OnStartReport, so what it sets up is there for that handler and
    // for the later events. If it fails, the handler is not called.
    if (!m_interpreter->runMain(QStringLiteral("main block"), error))
        return false;
    return handle(m_report.Root(), m_report.Root().prop(QStringLiteral("OnStartReport")),
                  QStringLiteral("Report"), error);
}

// Does not look at the stop request, so OnStopReport also runs after Engine.StopReport when the
// caller gets here.
bool ReportScriptRuntime::stop(QString* error)
{
    if (!m_interpreter)
        return true;
    return handle(m_report.Root(), m_report.Root().prop(QStringLiteral("OnStopReport")),
                  QStringLiteral("Report"), error);
}

// Calls the one handler bound to this event. Having no script, no entry for the component or an
// empty name for this event all count as success, so callers can fire without checking first.
bool ReportScriptRuntime::fire(const TfrxComponent& component, Event event, QString* error)
{
    if (!m_interpreter)
        return true;
    const auto it = m_handlers.constFind(&component);
    if (it == m_handlers.constEnd())
        return true;
    const QString& handler = event == Event::BeforePrint ? it->beforePrint
                             : event == Event::AfterData ? it->afterData
                                                         : it->afterPrint;
    return handle(component, handler, component.name(), error);
}

// Expects an interpreter to exist, which start(), stop() and fire() each check before calling. The
// where text names the component, or "Report", in warnings and errors.
bool ReportScriptRuntime::handle(const TfrxComponent& component, const QString& handler,
                                 const QString& where, QString* error)
{
    if (handler.isEmpty())
        return true;
    // A format may name a handler its script lacks; the object prints as if unbound.
    if (!m_interpreter->hasRoutine(handler)) {
        warn(QStringLiteral("%1: the script has no procedure \"%2\"").arg(where, handler));
        return true;
    }
    return run(handler, &component, where, error);
}
