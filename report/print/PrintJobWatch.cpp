#include "report/print/PrintJobWatch.h"

#include "common/printing/CupsJob.h"
#include "common/printing/CupsPrinters.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// A day of watching and a thousand jobs at most: a queue nobody serves cannot grow the watch.
constexpr qint64 WatchMs = 24LL * 60 * 60 * 1000;
constexpr size_t MaxJobs = 1000;
constexpr int PollMs = 2000;

} // namespace

PrintJobWatch::PrintJobWatch(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(PollMs);
    connect(&m_timer, &QTimer::timeout, this, &PrintJobWatch::poll);
}

PrintJobWatch* PrintJobWatch::instance()
{
    // Owned by the application, so it goes before the application does.
    static QPointer<PrintJobWatch> watch;
    if (!watch)
        watch = new PrintJobWatch(QCoreApplication::instance());
    return watch;
}

void PrintJobWatch::watch(const QString& printer, int jobId, const QString& label,
                          FailureHandler onFailure)
{
    if (jobId <= 0 || !QCoreApplication::instance())
        return;
    PrintJobWatch* self = instance();
    if (self->m_jobs.size() >= MaxJobs)
        self->m_jobs.erase(self->m_jobs.begin());
    self->m_jobs.push_back({printer, jobId, label, std::move(onFailure), QDeadlineTimer(WatchMs)});
    self->m_timer.start();
}

void PrintJobWatch::pollNow()
{
    instance()->poll();
}

int PrintJobWatch::watchedJobs()
{
    return int(instance()->m_jobs.size());
}

void PrintJobWatch::poll()
{
    // Handlers may show things; take the failures out first.
    std::vector<std::pair<Entry, QString>> failed;
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        CupsJob::Status status;
        QString reason;
        bool done = it->giveUp.hasExpired();
        if (!done && CupsJob::status(it->id, &status, &reason)) {
            if (status.failed()) {
                failed.emplace_back(
                    *it, QStringLiteral("打印机“%1”：%2").arg(it->printer, status.failure()));
                done = true;
            } else if (status.state == CupsJob::Completed) {
                done = true;
            } else if (status.state == CupsJob::Pending) {
                PrinterStatus printer;
                if (CupsPrinters::status(it->printer, &printer, nullptr) &&
                    printer.state == PrinterStatus::Stopped) {
                    failed.emplace_back(*it, printer.refusal() +
                                                 QStringLiteral("，打印任务%1未打印").arg(it->id));
                    done = true;
                }
            }
        } else if (!done) {
            // The printer system forgot the job (purged history): nothing more to learn.
            done = true;
        }
        it = done ? m_jobs.erase(it) : it + 1;
    }
    if (m_jobs.empty())
        m_timer.stop();
    for (const auto& [entry, reason] : failed) {
        if (entry.onFailure)
            entry.onFailure(entry.label, reason);
    }
}
