#pragma once

#include "report/script/ScriptBudget.h"

#include <QDeadlineTimer>
#include <QString>

// What one preparation of a report may use. Formats and their data come from outside, so
// every preparation is bounded; these defaults hold when nobody sets other values.
struct PreparationLimits
{
    int maxPages = 10000;
    int maxRecordsPerBand = 100000;
    qint64 maxExpressionSteps = ScriptBudget::DefaultMaxSteps;
    int maxPrepareSeconds = 60;
    // Objects on one page: a band without height must not pile a whole job onto a page.
    int maxObjectsPerPage = 10000;
    // Memory one job may hold: prepared objects, decoded pictures and the pages kept.
    int maxJobMemoryMB = 512;
};

// The limits of one preparation and its clock, which starts with the object. The layout
// asks it before each page and data band; expression evaluation gets scriptBudget().
class PreparationBudget
{
public:
    explicit PreparationBudget(const PreparationLimits& limits = PreparationLimits());

    const PreparationLimits& limits() const { return m_limits; }

    // The step limit and this preparation's deadline, for the expression engine.
    ScriptBudget scriptBudget() const;

    // False with the reason when the limit is passed.
    bool checkPages(int pages, QString* reason) const;
    bool checkRecords(const QString& band, qint64 records, QString* reason) const;
    bool checkTime(QString* reason) const;
    bool checkObjects(int page, qsizetype objects, QString* reason) const;
    bool checkMemory(qint64 bytes, QString* reason) const;

private:
    PreparationLimits m_limits;
    QDeadlineTimer m_deadline;
};
