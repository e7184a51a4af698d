#pragma once

#include "report/script/IScriptContext.h"

#include <QHash>
#include <QMap>

// A report in miniature: one data source "Items", a few variables, page counters.
// Names of variables compare in any letter case, as the renderer's do.
class FakeScriptContext : public IScriptContext
{
public:
    QMap<QString, ScriptValue> items = {
        {"Name", ScriptValue::fromString("Bolt")}, {"名称", ScriptValue::fromString("螺栓")},
        {"Qty", ScriptValue::fromInteger(3)},      {"Price", ScriptValue::fromFloat(2.5)},
        {"Serie", ScriptValue::fromInteger(7)},    {"Zero", ScriptValue::fromInteger(0)},
    };
    QMap<QString, QString> variables = {
        {"Name", "'Widget'"},
        {"Price", "12.5"},
        {"Total", "<Price> * 2"},
        {"A", "<B> + 1"},
        {"B", "<a>"},
        {"Self", "Self + 1"},
        {"Empty", ""},
        {"Bad", "1 +"},
        {"Quote", "'It''s'"},
        {"Flag", "'True'"},
        {"When", "EncodeDate(2024, 3, 5)"},
        {"My Var", "'spaced'"},
        {"Dotted.Name", "'dot'"},
        // a request value as the label binding quotes it
        {"Multi", "'a[b] <c> #n ''q''\r\nline 2'"},
    };
    QHash<QString, ScriptValue> system = {
        {"page#", ScriptValue::fromInteger(3)},        {"page", ScriptValue::fromInteger(3)},
        {"totalpages#", ScriptValue::fromInteger(10)}, {"line#", ScriptValue::fromInteger(2)},
        {"line", ScriptValue::fromInteger(2)},
    };

    bool fieldValue(const QString& source, const QString& field, ScriptValue* value) override
    {
        if (source.compare("Items", Qt::CaseInsensitive) != 0 || !items.contains(field))
            return false;
        *value = items.value(field);
        return true;
    }

    bool variableExpression(const QString& name, QString* expression) override
    {
        for (auto it = variables.cbegin(); it != variables.cend(); ++it) {
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
                *expression = it.value();
                return true;
            }
        }
        return false;
    }

    bool systemVariable(const QString& name, ScriptValue* value) override
    {
        const auto it = system.constFind(name.toLower());
        if (it == system.constEnd())
            return false;
        *value = it.value();
        return true;
    }
};
