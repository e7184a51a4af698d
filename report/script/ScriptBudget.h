#pragma once

#include <QDeadlineTimer>
#include <QString>

// Bounds the work of evaluating expressions: steps per single evaluation, steps per job and
// an optional deadline. Formats come from outside and can ask for exponential work
// (variables that use each other twice over), so every evaluation step is counted here.
// Code that evaluates anything for a report (expressions, scripts) calls step() per unit of
// work and stops with the reason when it answers false.
class ScriptBudget
{
public:
    static constexpr qint64 DefaultMaxSteps = 100'000'000;
    // No real expression or memo field needs more; it stops a runaway one quickly.
    static constexpr qint64 MaxStepsPerEvaluation = 250'000;

    explicit ScriptBudget(qint64 maxSteps = DefaultMaxSteps);

    // The deadline of the whole job; seconds names it in the message.
    void setDeadline(const QDeadlineTimer& deadline, int seconds);

    // Starts counting the steps of one evaluation.
    void startEvaluation() { m_evaluationSteps = 0; }

    // Counts one step; false with the reason once a limit is reached.
    bool step(QString* reason)
    {
        ++m_used;
        ++m_evaluationSteps;
        if (m_used > m_maxSteps || m_evaluationSteps > MaxStepsPerEvaluation ||
            (m_used & 1023) == 0)
            return check(reason);
        return true;
    }

    // False with the reason once the deadline has passed; for long steps that count no
    // evaluation steps (expanding a text, laying one out).
    bool checkTime(QString* reason) const;

    qint64 used() const { return m_used; }
    qint64 maxSteps() const { return m_maxSteps; }

    // The message of a job that ran out of time.
    static QString timeExceeded(int seconds);

private:
    bool check(QString* reason) const;

    qint64 m_maxSteps;
    qint64 m_used = 0;
    qint64 m_evaluationSteps = 0;
    QDeadlineTimer m_deadline{QDeadlineTimer::Forever};
    int m_seconds = 0;
};
