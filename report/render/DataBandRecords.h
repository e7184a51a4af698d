#pragma once

#include <QString>

#include <functional>
#include <vector>

class ReportScriptContext;
class ScriptEngine;
class TfrxBand;
class TfrxDBDataset;
class TfrxReport;

// The records a data band prints: the records of its data source, or RowCount rows
// without one, less those for which the band's filter (Filter, or FilterExpression) is not
// true. Headers, footers and groups see only the kept records.
class DataBandRecords
{
public:
    // Refuses a band whose number of records (before filtering) is too large to go through.
    using Admit = std::function<bool(int total, QString* error)>;

    // Chooses the records; the data source's cursor is left on the first kept record.
    // False with a reason naming the band when the filter cannot be evaluated, or when
    // admit refuses the band's records.
    bool select(const TfrxBand& band, const TfrxReport& report, ScriptEngine& engine,
                ReportScriptContext& context, const Admit& admit, QString* error);

    int count() const { return int(m_recNos.size()); }
    TfrxDBDataset* dataSet() const { return m_dataSet; }
    // The data source named by the band that the report does not know, or empty.
    const QString& missingSource() const { return m_missing; }

    // Keeps only the records at these indexes (ascending).
    void keepOnly(const std::vector<int>& indexes);

    // Makes the kept record at index (0-based) the current one and Line# its number.
    void moveTo(int index, ReportScriptContext& context) const;
    // The data source's record number (1-based) of a kept record; its row without one.
    int recNo(int index) const { return m_recNos.at(size_t(index)); }

private:
    TfrxDBDataset* m_dataSet = nullptr;
    std::vector<int> m_recNos;
    QString m_missing;
};
