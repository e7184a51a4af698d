#pragma once

#include "report/script/ScriptValue.h"

#include <QList>
#include <QString>

// Functions a host announces to the report engine (AddFunction): the declaration in the
// engine's script syntax, e.g. "function UpperNum(number:Real):String", its category and
// the description the designer shows. Names compare in any letter case.
class UserFunctionList
{
public:
    struct Parameter
    {
        QString name;
        QString typeName; // as declared: "Real", "String", ... ; empty means any value
    };
    struct Function
    {
        QString declaration;
        QString category;
        QString description;
        QString name;
        QList<Parameter> parameters;
        QString resultType; // empty for a procedure
    };

    // Parses and adds a declaration; a later one of the same name replaces the earlier.
    // False with a reason when the declaration cannot be read.
    bool add(const QString& declaration, const QString& category, const QString& description,
             QString* error = nullptr);
    const Function* find(const QString& name) const;
    const QList<Function>& functions() const { return m_functions; }
    void clear() { m_functions.clear(); }

    // Converts an argument to a declared parameter type (Real, Integer, String, Boolean,
    // TDateTime, Variant ...). False with a reason when it does not convert.
    static bool convertArgument(const ScriptValue& value, const QString& typeName,
                                ScriptValue* converted, QString* error);

    // Reads one declaration; false with a reason when it is no function or procedure.
    static bool parseDeclaration(const QString& declaration, Function* function, QString* error);

private:
    QList<Function> m_functions;
};
