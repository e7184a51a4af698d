#pragma once

#include "report/script/ScriptValue.h"

#include <QList>
#include <QString>

// An object a script can reach by name (a report object, a band, the engine): its
// properties, methods and, for lists, items by index. Every call answers false with a
// reason when the name or the value does not fit; the interpreter adds the script line.
class ScriptObject
{
public:
    virtual ~ScriptObject() = default;

    // Names the object in messages ("Memo1").
    virtual QString objectName() const = 0;

    virtual bool property(const QString& name, ScriptValue* value, QString* error) = 0;
    virtual bool setProperty(const QString& name, const ScriptValue& value, QString* error) = 0;
    virtual bool method(const QString& name, const QList<ScriptValue>& args, ScriptValue* result,
                        QString* error)
    {
        Q_UNUSED(args);
        Q_UNUSED(result);
        *error = QStringLiteral("%1 has no method \"%2\"").arg(objectName(), name);
        return false;
    }
    virtual bool item(const ScriptValue& index, ScriptValue* value, QString* error)
    {
        Q_UNUSED(index);
        Q_UNUSED(value);
        *error = QStringLiteral("%1 has no items").arg(objectName());
        return false;
    }
    virtual bool setItem(const ScriptValue& index, const ScriptValue& value, QString* error)
    {
        Q_UNUSED(index);
        Q_UNUSED(value);
        *error = QStringLiteral("%1 has no items").arg(objectName());
        return false;
    }
};
