#pragma once

#include "report/render/PreparationBudget.h"
#include "report/render/PreparedPage.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class PageSink;
class QWidget;
class TfrxReport;

// The running half of the report engine: prepares a report's pages and sends them to the
// printer (named or default, copies, optional print dialog, the report's OnPrintReport
// afterwards), a preview window, a PDF or PNG files. Failing expressions stop the
// preparation; their messages form the engine's error list, shown to the user in a
// message box unless showErrors is off.
class ReportEngine
{
public:
    explicit ReportEngine(TfrxReport& report);
    ~ReportEngine();
    ReportEngine(const ReportEngine&) = delete;
    ReportEngine& operator=(const ReportEngine&) = delete;

    // Lays the report out and keeps the pages for Print and ShowPreparedReport.
    bool PrepareReport(bool clearLastReport = true);
    // Prints the prepared pages with the report's print options; without a preparation
    // the report is laid out straight into the printer, page by page. False when preparing or
    // printing failed or the user cancelled the print dialog (then errorString() is empty).
    bool Print();
    // Prepares and shows the modal preview window.
    bool ShowReport(bool clearLastReport = true);
    bool ShowPreparedReport();

    // Streams the report into a PDF file or PNG files (one per page, "name-N.png" when
    // there are several) without holding its pages. Nothing is left behind on failure.
    bool exportPdf(const QString& path);
    bool exportPng(const QString& path, double dpi, QStringList* files = nullptr);
    // Streams the report into any sink (two layout passes when texts use TotalPages#).
    bool render(PageSink& sink);

    const std::vector<PreparedPage>& preparedPages() const { return m_pages; }
    int totalPages() const { return m_totalPages; }

    // Reason of the last failure; the engine's error list; skipped objects and bands.
    QString errorString() const { return m_error; }
    QStringList errors() const { return m_errors; }
    QStringList warnings() const { return m_warnings; }

    // Bounds of each preparation (pages, records per band, expression steps, seconds);
    // the built-in limits unless set.
    void setLimits(const PreparationLimits& limits) { m_limits = limits; }
    const PreparationLimits& limits() const { return m_limits; }

    void setShowErrors(bool show) { m_showErrors = show; }
    void setParentWidget(QWidget* parent) { m_parent = parent; }

private:
    bool layout(PageSink& sink);
    bool needsTotalPages() const;
    bool printPages(const std::vector<PreparedPage>& pages);
    bool printWith(const std::function<bool(PageSink&)>& feed);
    bool failed(const QString& reason);

    TfrxReport& m_report;
    std::vector<PreparedPage> m_pages;
    bool m_prepared = false;
    int m_totalPages = 0;
    QString m_error;
    QStringList m_errors;
    QStringList m_warnings;
    PreparationLimits m_limits;
    bool m_showErrors = true;
    QWidget* m_parent = nullptr;
};
