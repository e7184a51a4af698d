#pragma once

#include "report/render/PreparedPage.h"

#include <QString>

#include <functional>
#include <vector>

class PageSink;
class QWidget;
class ReportEngine;

// The engine's report on paper and on screen: the printer (named or default, copies,
// optional print dialog, the report's OnPrintReport afterwards) and the modal preview
// window. A job goes to the printer system as the engine's own PDF, drawn at the printer's
// resolution, on media of the label's size, and the printer's answer is awaited for a
// bounded time. Failures are recorded in the engine (errorString(), errors(), its error
// handler).
class ReportPrinter
{
public:
    // What became of the last job handed over.
    struct Job
    {
        QString printer;
        int id = 0;
        // Not printed yet when the wait ended: still waiting in the printer's queue, or
        // being printed.
        bool queued = false;
        bool printing = false;
    };

    // Why the last Print failed.
    enum class Failure
    {
        None,
        Layout,  // the report could not be laid out (the engine's errors say why)
        NoPages, // the layout gave no page
        Output,  // the printer, the print dialog or the job's file
    };

    explicit ReportPrinter(ReportEngine& engine, QWidget* parent = nullptr);

    // Prints the prepared pages with the report's print options; without a preparation
    // the report is laid out straight into the job, page by page, and nothing reaches the
    // printer unless the whole layout succeeds. False when preparing or printing failed,
    // the printer refused or failed the job within the wait, or the user cancelled the
    // print dialog (then errorString() is empty).
    bool Print();
    Failure lastFailure() const { return m_failure; }
    // Prepares and shows the modal preview window.
    bool ShowReport(bool clearLastReport = true);
    bool ShowPreparedReport();

    // The job's name in queues and PDF printers' file names; by default the report's name.
    void setJobTitle(const QString& title)
    {
        m_jobTitle = [title](int) { return title; };
    }
    // The name from the number of pages, known once the job is laid out.
    void setJobTitle(std::function<QString(int pages)> title) { m_jobTitle = std::move(title); }
    // How long Print waits for the printer to take the job (milliseconds, 0: not at all).
    void setJobWait(int milliseconds) { m_jobWaitMs = milliseconds; }
    const Job& lastJob() const { return m_job; }
    // The name the preview's PDF export offers, in the user's documents folder (the label's
    // name; "label" when empty).
    void setExportName(const QString& name) { m_exportName = name; }
    QString exportPath() const;

private:
    bool printPages(const std::vector<PreparedPage>& pages);
    bool printWith(const std::function<bool(PageSink&)>& feed);
    bool submit(const QString& printerName, int copies, const std::function<bool(PageSink&)>& feed);
    bool awaitJob(const QString& printerName);
    bool layoutInto(PageSink& sink);
    bool refuse(const QString& reason);
    QString jobTitle(int pages) const;

    ReportEngine& m_engine;
    QWidget* m_parent = nullptr;
    std::function<QString(int pages)> m_jobTitle;
    // Laid out page by page into the job: the layout's own failures come before the
    // printer's.
    bool m_streaming = false;
    Failure m_failure = Failure::None;
    int m_jobWaitMs = 5000;
    Job m_job;
    QString m_exportName;
};
