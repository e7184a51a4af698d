/*
 * Answers the names an expression reads while a report is laid out, drawing on data sources,
 * variables and counters. Each lookup returns false for a name it does not know and leaves the
 * output untouched. Variables come back as expression text still to be evaluated, while fields and
 * counters come back as finished values.
 */
#include "report/render/ReportScriptContext.h"

#include "report/core/TfrxDBDataset.h"
#include "report/core/TfrxReport.h"

ReportScriptContext::ReportScriptContext(const TfrxReport& report) : m_report(report) {}

bool ReportScriptContext::fieldValue(const QString& source, const QString& field,
                                     ScriptValue* value)
{
    // An unknown source and an unknown field fail alike here. A known one is read from wherever
    // the data set stands at the moment of the call, so the result changes as records advance.
    const TfrxDBDataset* dataSet = m_report.DataSets().Find(source);
    if (!dataSet || !dataSet->HasField(field))
        return false;
    *value = ScriptValue::fromVariant(dataSet->Value(field));
    return true;
}

bool ReportScriptContext::missingField(const QString& source, const QString& field,
                                       ScriptValue* value)
{
    if (!m_layoutOnly)
        return false;
    // One warning per name; a format reading hundreds of names gets a bounded list.
    const QString warning =
        QStringLiteral("no data: field \"%1\" of data source \"%2\" reads as empty")
            .arg(field, source);
    // Only the warning is bounded: after 100 different ones the field still reads as empty text
    // and the call still succeeds.
    if (m_warnings.size() < MaxWarnings && !m_warnings.contains(warning))
        m_warnings << warning;
    *value = ScriptValue::fromString(QString());
    return true;
}

bool ReportScriptContext::variableExpression(const QString& name, QString* expression)
{
    if (!m_overrides.isEmpty()) {
        // Overrides are stored under lower-case names, so the lookup must lower the name too: a
        // value set for 'Total' is found as 'total'.
        const auto it = m_overrides.constFind(name.toLower());
        if (it != m_overrides.constEnd()) {
            *expression = it.value().trimmed().isEmpty() ? QStringLiteral("''") : it.value();
            return true;
        }
    }
    const TfrxVariables& variables = m_report.Variables();
    const int index = variables.IndexOf(name);
    // Category entries share the list with the variables but hold no readable value, so they count
    // as unknown.
    if (index < 0 || TfrxVariables::IsCategory(variables.Items(index).name))
        return false;
    const QString value = variables.Items(index).value;
    // A variable defined without a value reads as empty text.
    *expression = value.trimmed().isEmpty() ? QStringLiteral("''") : value;
    return true;
}

bool ReportScriptContext::systemVariable(const QString& name, ScriptValue* value)
{
    if (name.compare(QLatin1String("Page"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("Page#"), Qt::CaseInsensitive) == 0) {
        *value = ScriptValue::fromInteger(m_page);
        return true;
    }
    if (name.compare(QLatin1String("TotalPages#"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("TotalPages"), Qt::CaseInsensitive) == 0) {
        *value = ScriptValue::fromInteger(m_totalPages);
        return true;
    }
    if (name.compare(QLatin1String("Line"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("Line#"), Qt::CaseInsensitive) == 0) {
        *value = ScriptValue::fromInteger(m_line);
        return true;
    }
    return false;
}
