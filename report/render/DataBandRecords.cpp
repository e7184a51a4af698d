#include "report/render/DataBandRecords.h"

#include "report/core/TClientDataSet.h"
#include "report/core/TfrxBand.h"
#include "report/core/TfrxDBDataset.h"
#include "report/core/TfrxReport.h"
#include "report/render/ReportScriptContext.h"
#include "report/script/ScriptEngine.h"

bool DataBandRecords::select(const TfrxBand& band, const TfrxReport& report, ScriptEngine& engine,
                             ReportScriptContext& context, const Admit& admit, QString* error)
{
    m_dataSet = nullptr;
    m_recNos.clear();
    m_missing.clear();
    int total = qMax(0, band.rowCount());
    const QString name = band.dataSetName();
    if (!name.isEmpty()) {
        m_dataSet = report.DataSets().Find(name);
        if (m_dataSet && m_dataSet->DataSet())
            total = m_dataSet->RecordCount();
        else if (!m_dataSet)
            m_missing = name;
        else
            m_dataSet = nullptr;
    }
    QString filter = band.prop(QStringLiteral("Filter"));
    if (filter.trimmed().isEmpty())
        filter = band.prop(QStringLiteral("FilterExpression"));
    filter = filter.trimmed();

    if (total > 0 && admit && !admit(total, error))
        return false;
    TClientDataSet* table = m_dataSet ? m_dataSet->DataSet() : nullptr;
    for (int i = 1; i <= total; ++i) {
        if (table)
            table->SetRecNo(i);
        if (!filter.isEmpty()) {
            context.setLine(int(m_recNos.size()) + 1);
            ScriptValue value;
            QString reason;
            if (!engine.evaluate(filter, &value, &reason)) {
                if (error)
                    *error = QStringLiteral("%1：筛选条件：%2").arg(band.name(), reason);
                return false;
            }
            bool isBool = false;
            if (!value.toBoolean(&isBool) || !isBool)
                continue;
        }
        m_recNos.push_back(i);
    }
    if (!m_recNos.empty())
        moveTo(0, context);
    else if (m_dataSet)
        m_dataSet->First();
    return true;
}

void DataBandRecords::moveTo(int index, ReportScriptContext& context) const
{
    if (m_dataSet && m_dataSet->DataSet())
        m_dataSet->DataSet()->SetRecNo(m_recNos.at(size_t(index)));
    context.setLine(index + 1);
}

void DataBandRecords::keepOnly(const std::vector<int>& indexes)
{
    std::vector<int> kept;
    kept.reserve(indexes.size());
    for (int index : indexes)
        kept.push_back(m_recNos.at(size_t(index)));
    m_recNos = std::move(kept);
}
