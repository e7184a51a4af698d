#pragma once

#include "report/render/PreparedPage.h"

#include <functional>
#include <vector>

class PageSink;
class QWidget;
class ReportEngine;

// The engine's report on paper and on screen: the printer (named or default, copies,
// optional print dialog, the report's OnPrintReport afterwards) and the modal preview
// window. Failures are recorded in the engine (errorString(), errors(), its error handler).
class ReportPrinter
{
public:
    explicit ReportPrinter(ReportEngine& engine, QWidget* parent = nullptr);

    // Prints the prepared pages with the report's print options; without a preparation
    // the report is laid out straight into the printer, page by page. False when preparing or
    // printing failed or the user cancelled the print dialog (then errorString() is empty).
    bool Print();
    // Prepares and shows the modal preview window.
    bool ShowReport(bool clearLastReport = true);
    bool ShowPreparedReport();

private:
    bool printPages(const std::vector<PreparedPage>& pages);
    bool printWith(const std::function<bool(PageSink&)>& feed);

    ReportEngine& m_engine;
    QWidget* m_parent = nullptr;
};
