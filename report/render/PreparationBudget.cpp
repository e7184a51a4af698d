#include "report/render/PreparationBudget.h"

namespace {

// Zero or less means "not set": the built-in default.
template <typename T> T orDefault(T value, T fallback)
{
    return value > 0 ? value : fallback;
}

PreparationLimits effective(const PreparationLimits& limits)
{
    const PreparationLimits defaults;
    PreparationLimits out;
    out.maxPages = orDefault(limits.maxPages, defaults.maxPages);
    out.maxRecordsPerBand = orDefault(limits.maxRecordsPerBand, defaults.maxRecordsPerBand);
    out.maxExpressionSteps = orDefault(limits.maxExpressionSteps, defaults.maxExpressionSteps);
    out.maxPrepareSeconds = orDefault(limits.maxPrepareSeconds, defaults.maxPrepareSeconds);
    out.maxObjectsPerPage = orDefault(limits.maxObjectsPerPage, defaults.maxObjectsPerPage);
    out.maxJobMemoryMB = orDefault(limits.maxJobMemoryMB, defaults.maxJobMemoryMB);
    return out;
}

} // namespace

PreparationBudget::PreparationBudget(const PreparationLimits& limits)
    : m_limits(effective(limits)), m_deadline(qint64(m_limits.maxPrepareSeconds) * 1000)
{
}

ScriptBudget PreparationBudget::scriptBudget() const
{
    ScriptBudget budget(m_limits.maxExpressionSteps);
    budget.setDeadline(m_deadline, m_limits.maxPrepareSeconds);
    return budget;
}

bool PreparationBudget::checkPages(int pages, QString* reason) const
{
    if (pages <= m_limits.maxPages)
        return true;
    *reason = QStringLiteral("报表超过%1页（设置MaxPages）").arg(m_limits.maxPages);
    return false;
}

bool PreparationBudget::checkRecords(const QString& band, qint64 records, QString* reason) const
{
    if (records <= m_limits.maxRecordsPerBand)
        return true;
    *reason = QStringLiteral("%1：%2条记录超过每个数据区允许的%3条（设置MaxRecordsPerBand）")
                  .arg(band)
                  .arg(records)
                  .arg(m_limits.maxRecordsPerBand);
    return false;
}

bool PreparationBudget::checkTime(QString* reason) const
{
    if (!m_deadline.hasExpired())
        return true;
    *reason = ScriptBudget::timeExceeded(m_limits.maxPrepareSeconds);
    return false;
}

bool PreparationBudget::checkObjects(int page, qsizetype objects, QString* reason) const
{
    if (objects <= m_limits.maxObjectsPerPage)
        return true;
    *reason = QStringLiteral("第%1页的对象超过%2个（设置MaxObjectsPerPage）")
                  .arg(page)
                  .arg(m_limits.maxObjectsPerPage);
    return false;
}

bool PreparationBudget::checkMemory(qint64 bytes, QString* reason) const
{
    if (bytes <= qint64(m_limits.maxJobMemoryMB) << 20)
        return true;
    *reason = QStringLiteral("标签任务占用的内存超过%1 MB（设置MaxJobMemoryMB）")
                  .arg(m_limits.maxJobMemoryMB);
    return false;
}
