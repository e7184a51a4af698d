#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

// Follows print jobs that were still in the printer's queue when their request was answered,
// and reports the ones that fail later (stopped, aborted, cancelled, or left behind a stopped
// printer). One watch for the program, on the main thread; bounded in jobs and time.
class PrintJobWatch : public QObject
{
    Q_OBJECT

public:
    // label: what the job printed, for the person told of a failure; onFailure runs on the
    // main thread with the label and the reason in Chinese.
    using FailureHandler = std::function<void(const QString& label, const QString& reason)>;
    static void watch(const QString& printer, int jobId, const QString& label,
                      FailureHandler onFailure);

    // Checks every job now (tests; the timer does so every few seconds).
    static void pollNow();
    static int watchedJobs();

private:
    explicit PrintJobWatch(QObject* parent);
    static PrintJobWatch* instance();
    void poll();

    struct Entry
    {
        QString printer;
        int id = 0;
        QString label;
        FailureHandler onFailure;
        QDeadlineTimer giveUp;
    };
    std::vector<Entry> m_jobs;
    QTimer m_timer;
};
