#pragma once

#include "report/core/FrxProperties.h"
#include "report/render/PictureFolders.h"
#include "report/script/IScriptHost.h"
#include "report/script/ScriptLimits.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class ReportScriptContext;
class ScriptComponentObject;
class ScriptEngine;
class ScriptInterpreter;
class ScriptObject;
struct ScriptProgram;
class TfrxBand;
class TfrxComponent;
class TfrxReport;

// The report's own script during one layout pass: parses it, gives it the report's
// objects, bands and pages by name, Engine and Report, runs the main block before the first
// page and the handlers the objects bind to their events. Changes the script makes to the
// format's objects hold for the rest of the pass and are undone when the pass ends, so
// the loaded format stays as it was read. A format whose script is an empty main block
// costs nothing.
class ReportScriptRuntime : public IScriptHost
{
public:
    enum class Event
    {
        BeforePrint,
        AfterData,
        AfterPrint
    };

    // What Engine reads and does, answered by the layout; unset hooks answer 0 or refuse.
    struct Layout
    {
        std::function<double()> pageWidth;
        std::function<double()> pageHeight;
        std::function<double()> curX;
        std::function<double()> curY;
        std::function<void(double)> setCurX;
        std::function<void(double)> setCurY;
        std::function<double()> freeSpace;
        std::function<bool(QString*)> newPage;
        std::function<bool(QString*)> newColumn;
        std::function<bool(TfrxBand*, QString*)> showBand;
        bool finalPass = true;
    };

    ReportScriptRuntime(TfrxReport& report, ScriptEngine& engine, ReportScriptContext& context);
    ~ReportScriptRuntime() override;
    ReportScriptRuntime(const ReportScriptRuntime&) = delete;
    ReportScriptRuntime& operator=(const ReportScriptRuntime&) = delete;

    // Parses the script. False with "script: error in script at line L, column C: ..."
    bool load(QString* error);
    // A script with something to run.
    bool active() const { return m_interpreter != nullptr; }
    void setLayout(Layout layout) { m_layout = std::move(layout); }
    void setLimits(const ScriptLimits& limits);
    // Where Picture.LoadFromFile may read; nowhere unless set.
    void setPictureFolders(const PictureFolders& folders) { m_pictureFolders = folders; }
    const PictureFolders& pictureFolders() const { return m_pictureFolders; }

    // The main block, then the report's OnStartReport.
    bool start(QString* error);
    bool stop(QString* error);
    // The handler component binds to event, if any, with the component as Sender.
    bool fire(const TfrxComponent& component, Event event, QString* error);
    // Engine.StopReport was called.
    bool stopRequested() const { return m_stopRequested; }

    // Loads that were refused and other things the script asked for but did not get.
    const QStringList& warnings() const { return m_warnings; }

    // For the script objects:
    ScriptObject* objectFor(const TfrxComponent* component);
    // Called before a script changes component, so the change can be undone.
    void touch(TfrxComponent& component);
    void warn(const QString& text);
    const Layout& layout() const { return m_layout; }
    void requestStop() { m_stopRequested = true; }
    bool variable(const QString& name, ScriptValue* value, QString* error);
    bool setVariable(const QString& name, const ScriptValue& value, QString* error);

    // IScriptHost
    bool global(const QString& key, ScriptValue* value) override;
    bool hasFunction(const QString& key) const override;
    bool callFunction(const QString& key, const QList<ScriptValue>& args, ScriptValue* result,
                      QString* error) override;

    // Handlers calling the layout that fires handlers: how deep that may go.
    static constexpr int MaxEventNesting = 16;

private:
    struct Handlers
    {
        QString beforePrint;
        QString afterData;
        QString afterPrint;
    };
    // Runs the handler bound to component, if the script has it.
    bool handle(const TfrxComponent& component, const QString& handler, const QString& where,
                QString* error);
    bool run(const QString& routine, const TfrxComponent* sender, const QString& where,
             QString* error);

    TfrxReport& m_report;
    ScriptEngine& m_engine;
    ReportScriptContext& m_context;
    std::unique_ptr<ScriptProgram> m_program;
    std::unique_ptr<ScriptInterpreter> m_interpreter;
    std::vector<std::unique_ptr<ScriptObject>> m_own; // Engine, Report
    QHash<QString, ScriptValue> m_globals;
    QHash<const TfrxComponent*, ScriptComponentObject*> m_objects;
    std::vector<std::unique_ptr<ScriptComponentObject>> m_objectStore;
    QHash<const TfrxComponent*, Handlers> m_handlers;
    QHash<TfrxComponent*, FrxProperties> m_saved;
    QStringList m_warnings;
    Layout m_layout;
    PictureFolders m_pictureFolders;
    int m_eventNesting = 0;
    bool m_stopRequested = false;
};
