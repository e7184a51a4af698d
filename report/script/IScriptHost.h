#pragma once

#include "report/script/ScriptValue.h"

#include <QList>
#include <QString>

// What a script reaches beyond its own declarations: the host's objects and constants
// by name, and its procedures (Set, Get, ...). Names arrive in lower case.
class IScriptHost
{
public:
    virtual ~IScriptHost() = default;

    // An object or a constant; false when the host has none of that name.
    virtual bool global(const QString& key, ScriptValue* value) = 0;
    virtual bool hasFunction(const QString& key) const = 0;
    // False with a reason when the call fails.
    virtual bool callFunction(const QString& key, const QList<ScriptValue>& args,
                              ScriptValue* result, QString* error) = 0;
};
