#pragma once

#include "report/script/IScriptContext.h"

#include <QHash>
#include <QStringList>

class TfrxReport;

// What expressions read while a report is laid out: the current record of each data
// source (fields by alias), the report's variables and the page and line counters.
class ReportScriptContext : public IScriptContext
{
public:
    explicit ReportScriptContext(const TfrxReport& report);

    bool fieldValue(const QString& source, const QString& field, ScriptValue* value) override;
    // In a layout without data an unknown field reads as empty text, with one warning per
    // field.
    bool missingField(const QString& source, const QString& field, ScriptValue* value) override;
    bool variableExpression(const QString& name, QString* expression) override;
    bool systemVariable(const QString& name, ScriptValue* value) override;

    void setPage(int page) { m_page = page; }
    void setTotalPages(int total) { m_totalPages = total; }
    void setLine(int line) { m_line = line; }
    int page() const { return m_page; }
    void setLayoutOnly(bool on) { m_layoutOnly = on; }
    const QStringList& warnings() const { return m_warnings; }

    // Variables a script set (Set, Report.Variables): their expressions before the report's.
    // False when the name is new and MaxVariableOverrides are set already.
    bool setVariableOverride(const QString& name, const QString& expression)
    {
        const QString key = name.toLower();
        if (m_overrides.size() >= MaxVariableOverrides && !m_overrides.contains(key))
            return false;
        m_overrides.insert(key, expression);
        return true;
    }
    // Far more names than any report uses; a script making names in a loop stops here.
    static constexpr qsizetype MaxVariableOverrides = 10000;
    static constexpr qsizetype MaxWarnings = 100;
    void clearVariableOverrides() { m_overrides.clear(); }

private:
    const TfrxReport& m_report;
    int m_page = 1;
    int m_totalPages = 0;
    int m_line = 0;
    QHash<QString, QString> m_overrides;
    bool m_layoutOnly = false;
    QStringList m_warnings;
};
