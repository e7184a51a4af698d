#pragma once

#include "report/script/ScriptObject.h"

#include <memory>

class ReportScriptRuntime;
class TfrxComponent;

// A report object, band or page as a script sees it: Visible, Text, Memo (Text, Add,
// Clear, Count), position and size, Font (Size, Name, Style, Color), Color, Frame (Typ,
// Color, Width), HAlign, VAlign, Child, StartNewPage, DataSet, Picture (LoadFromFile,
// Assign, Clear), Data of an encoder-drawn symbol and the rest of its stored properties by
// name. Values convert as variants do ('12' sets a number, 'True' a flag); what does not
// convert is a type mismatch naming the object and the property.
class ScriptComponentObject : public ScriptObject
{
public:
    ScriptComponentObject(TfrxComponent& component, ReportScriptRuntime& runtime);
    ~ScriptComponentObject() override;

    TfrxComponent& component() const { return m_component; }
    QString objectName() const override;
    bool property(const QString& name, ScriptValue* value, QString* error) override;
    bool setProperty(const QString& name, const ScriptValue& value, QString* error) override;
    bool method(const QString& name, const QList<ScriptValue>& args, ScriptValue* result,
                QString* error) override;

private:
    ScriptObject* part(const QString& key);

    TfrxComponent& m_component;
    ReportScriptRuntime& m_runtime;
    std::unique_ptr<ScriptObject> m_font;
    std::unique_ptr<ScriptObject> m_memo;
    std::unique_ptr<ScriptObject> m_frame;
    std::unique_ptr<ScriptObject> m_picture;
};
