#include "report/script/ScriptBudget.h"

ScriptBudget::ScriptBudget(qint64 maxSteps) : m_maxSteps(maxSteps > 0 ? maxSteps : DefaultMaxSteps)
{
}

void ScriptBudget::setDeadline(const QDeadlineTimer& deadline, int seconds)
{
    m_deadline = deadline;
    m_seconds = seconds;
}

QString ScriptBudget::timeExceeded(int seconds)
{
    return QStringLiteral("the preparation took longer than %1 s (setting MaxPrepareSeconds)")
        .arg(seconds);
}

bool ScriptBudget::check(QString* reason) const
{
    if (m_evaluationSteps > MaxStepsPerEvaluation) {
        *reason = QStringLiteral("the expression needs more than %1 evaluation steps")
                      .arg(MaxStepsPerEvaluation);
        return false;
    }
    if (m_used > m_maxSteps) {
        *reason = QStringLiteral("the report needs more than %1 evaluation steps (setting "
                                 "MaxExpressionSteps)")
                      .arg(m_maxSteps);
        return false;
    }
    if (m_deadline.hasExpired()) {
        *reason = timeExceeded(m_seconds);
        return false;
    }
    return true;
}

bool ScriptBudget::checkTime(QString* reason) const
{
    if (!m_deadline.hasExpired())
        return true;
    *reason = timeExceeded(m_seconds);
    return false;
}
