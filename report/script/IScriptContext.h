#pragma once

#include "report/script/ScriptValue.h"

#include <QString>

// What an expression may read from the running report; the renderer implements it.
// All names arrive as written in the expression (quotes and angle brackets removed).
class IScriptContext
{
public:
    virtual ~IScriptContext() = default;

    // Current value of a field of a data source. The implementation resolves the field
    // through the source's field aliases (display labels) first, then by field name.
    // False when the source or the field is unknown.
    virtual bool fieldValue(const QString& source, const QString& field, ScriptValue* value) = 0;

    // What a field that fieldValue does not know reads as, when the context lets it read
    // as anything (a layout shown without data). False: the field is an error.
    virtual bool missingField(const QString& source, const QString& field, ScriptValue* value)
    {
        Q_UNUSED(source);
        Q_UNUSED(field);
        Q_UNUSED(value);
        return false;
    }

    // The expression text of a report variable, found by name in any letter case
    // (category entries are no variables). False when there is no such variable.
    virtual bool variableExpression(const QString& name, QString* expression) = 0;

    // Page, Page#, TotalPages#, Line, Line#, and Date or Time when the report fixes them
    // for a run. False when not provided: the engine then answers Date and Time from the
    // clock and reports the others as unknown.
    virtual bool systemVariable(const QString& name, ScriptValue* value) = 0;
};
