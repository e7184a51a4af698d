#pragma once

#include "report/render/PictureFolders.h"
#include "report/render/PreparationBudget.h"
#include "report/render/PreparedPage.h"
#include "report/script/FormatSettings.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class PageSink;
class TfrxReport;

// The running half of the report engine: prepares a report's pages and streams them into a
// page sink, a PDF or PNG files (the printer and the preview window are in report/print).
// Failing expressions stop the preparation; their messages form the engine's error list,
// which goes back to the caller: through the return value and errors(), and to the error
// handler when one is set. The engine shows nothing itself.
class ReportEngine
{
public:
    explicit ReportEngine(TfrxReport& report);
    ~ReportEngine();
    ReportEngine(const ReportEngine&) = delete;
    ReportEngine& operator=(const ReportEngine&) = delete;

    // Lays the report out and keeps the pages for printing and the preview.
    bool PrepareReport(bool clearLastReport = true);
    bool isPrepared() const { return m_prepared; }

    // Streams the report into a PDF file or PNG files (one per page, "name-N.png" when
    // there are several) without holding its pages. Nothing is left behind on failure.
    bool exportPdf(const QString& path);
    bool exportPng(const QString& path, double dpi, QStringList* files = nullptr);
    // Streams the report into any sink (two layout passes when texts use TotalPages#).
    bool render(PageSink& sink);
    // As render, but leaves finishing the sink to its owner (a printer's job).
    bool layout(PageSink& sink);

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

    TfrxReport& report() const { return m_report; }

    // The folders the format's script may load picture files from; none unless set.
    void setPictureFolders(const PictureFolders& folders) { m_pictureFolders = folders; }

    // Called with the error list whenever an operation fails with errors to tell.
    using ErrorHandler = std::function<void(const QStringList& errors)>;
    void setErrorHandler(ErrorHandler handler) { m_onError = std::move(handler); }

    // Records the failure of an output fed from this engine (a printer, an export of the
    // prepared pages) as the engine's own; always false.
    bool failed(const QString& reason);
    void clearError() { m_error.clear(); }
    // Separators and date formats for memos whose display format does not set its own;
    // by default "." for decimals and "," for thousands.
    void setFormatSettings(const FormatSettings& settings) { m_formatSettings = settings; }
    const FormatSettings& formatSettings() const { return m_formatSettings; }

private:
    bool needsTotalPages() const;

    TfrxReport& m_report;
    std::vector<PreparedPage> m_pages;
    bool m_prepared = false;
    int m_totalPages = 0;
    QString m_error;
    QStringList m_errors;
    QStringList m_warnings;
    PreparationLimits m_limits;
    ErrorHandler m_onError;
    FormatSettings m_formatSettings;
    PictureFolders m_pictureFolders;
};
