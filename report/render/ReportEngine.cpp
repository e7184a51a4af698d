#include "report/render/ReportEngine.h"

#include "common/TUApp.h"
#include "report/core/TfrxBarCodeView.h"
#include "report/core/TfrxBarcode2DView.h"
#include "report/core/TfrxMemoView.h"
#include "report/core/TfrxReport.h"
#include "report/render/CollectingPageSink.h"
#include "report/render/CountingPageSink.h"
#include "report/render/PdfPageSink.h"
#include "report/render/PngPageSink.h"
#include "report/render/PreviewWindow.h"
#include "report/render/PrinterPageSink.h"
#include "report/render/ReportPreparer.h"
#include "report/render/ReportScriptContext.h"
#include "report/render/ReportScriptRuntime.h"
#include "report/script/ScriptEngine.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

ReportEngine::ReportEngine(TfrxReport& report) : m_report(report) {}

ReportEngine::~ReportEngine() = default;

bool ReportEngine::failed(const QString& reason)
{
    m_error = reason;
    if (m_errors.isEmpty() && !reason.isEmpty())
        m_errors << reason;
    if (m_showErrors && !m_errors.isEmpty())
        TUApp::ErrorMsgBox(m_errors.join(QLatin1Char('\n')));
    return false;
}

bool ReportEngine::needsTotalPages() const
{
    // A script may write texts with TotalPages# into objects.
    if (m_report.scriptText().contains(QLatin1String("TotalPages"), Qt::CaseInsensitive))
        return true;
    for (const TfrxView* view : m_report.allViews()) {
        QString text;
        if (const auto* memo = dynamic_cast<const TfrxMemoView*>(view))
            text = memo->memoText();
        else if (const auto* bar = dynamic_cast<const TfrxBarCodeView*>(view))
            text = bar->expression() + bar->barText();
        else if (const auto* bar2 = dynamic_cast<const TfrxBarcode2DView*>(view))
            text = bar2->expression() + bar2->barText();
        if (text.contains(QLatin1String("TotalPages"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool ReportEngine::layout(PageSink& sink)
{
    m_error.clear();
    m_errors.clear();
    m_warnings.clear();

    ScriptEngine engine;
    ReportScriptContext context(m_report);
    engine.setContext(&context);
    const TfrxFunctionList& functions = m_report.Functions();
    for (int i = 0; i < functions.Count(); ++i) {
        const TfrxFunctionList::Function& f = functions.Items(i);
        engine.addFunction(f.declaration, f.category, f.description);
    }
    engine.setUserFunctionHandler([this](const QString& name, const QList<ScriptValue>& args,
                                         ScriptValue* result, QString* error) {
        if (!m_report.OnUserFunction) {
            *error = QStringLiteral("function %1 has no handler").arg(name);
            return false;
        }
        QVariantList params;
        for (const ScriptValue& arg : args)
            params << arg.toVariant();
        *result = ScriptValue::fromVariant(m_report.OnUserFunction(name, params));
        return true;
    });

    QString reason;
    if (needsTotalPages()) {
        // TotalPages# is known only after a whole layout: count first, then draw.
        CountingPageSink counter;
        ReportScriptRuntime script(m_report, engine, context);
        if (!script.load(&reason))
            return failed(reason);
        ReportPreparer pass(m_report, engine, context);
        pass.setScript(&script);
        if (!pass.run(counter, &reason)) {
            m_errors = engine.errors();
            return failed(reason);
        }
        context.setTotalPages(counter.pageCount());
        engine.clearErrors();
    }
    ReportScriptRuntime script(m_report, engine, context);
    if (!script.load(&reason)) {
        sink.abort();
        return failed(reason);
    }
    ReportPreparer preparer(m_report, engine, context);
    preparer.setScript(&script);
    const bool ok = preparer.run(sink, &reason);
    m_warnings = preparer.warnings();
    if (!ok) {
        m_errors = engine.errors();
        sink.abort();
        return failed(reason);
    }
    m_totalPages = sink.pageCount();
    return true;
}

bool ReportEngine::PrepareReport(bool clearLastReport)
{
    CollectingPageSink sink;
    const bool ok = layout(sink);
    std::vector<PreparedPage> pages = sink.takePages();
    if (!ok) {
        if (clearLastReport) {
            m_pages.clear();
            m_prepared = false;
        }
        return false;
    }
    if (clearLastReport)
        m_pages = std::move(pages);
    else
        std::move(pages.begin(), pages.end(), std::back_inserter(m_pages));
    m_totalPages = int(m_pages.size());
    m_prepared = true;
    return true;
}

bool ReportEngine::render(PageSink& sink)
{
    if (!layout(sink))
        return false;
    QString reason;
    if (!sink.finish(&reason)) {
        sink.abort();
        return failed(reason);
    }
    return true;
}

bool ReportEngine::exportPdf(const QString& path)
{
    PdfPageSink sink(path);
    return render(sink);
}

bool ReportEngine::exportPng(const QString& path, double dpi, QStringList* files)
{
    if (dpi < 1 || dpi > 2400)
        return failed(QStringLiteral("resolution %1 dpi is out of range (1 to 2400)").arg(dpi));
    PngPageSink sink(path, dpi);
    if (!render(sink))
        return false;
    if (files)
        *files = sink.files();
    return true;
}

bool ReportEngine::Print()
{
    if (m_prepared)
        return printPages(m_pages);
    // Nothing prepared: lay the report out straight into the printer, page by page.
    return printWith([this](PageSink& sink) { return layout(sink); });
}

bool ReportEngine::printPages(const std::vector<PreparedPage>& pages)
{
    m_error.clear();
    if (pages.empty())
        return failed(QStringLiteral("the report has no pages to print"));
    return printWith([this, &pages](PageSink& sink) {
        QString reason;
        for (const PreparedPage& page : pages) {
            if (!sink.addPage(page, &reason))
                return failed(reason);
        }
        return true;
    });
}

bool ReportEngine::printWith(const std::function<bool(PageSink&)>& feed)
{
    QPrinter printer(QPrinter::HighResolution);
    QString name = m_report.printerName();
    if (name.isEmpty() || TfrxReport::isDefaultPrinterName(name))
        name = QPrinterInfo::defaultPrinterName();
    const bool known = !name.isEmpty() && !QPrinterInfo::printerInfo(name).isNull();
    if (!known && !m_report.showDialog()) {
        return failed(name.isEmpty() ? QStringLiteral("no printer is installed")
                                     : QStringLiteral("printer \"%1\" is not installed").arg(name));
    }
    if (known)
        printer.setPrinterName(name);
    printer.setCopyCount(qMax(1, m_report.copies()));
    printer.setDocName(m_report.root().prop(QStringLiteral("ReportOptions.Name"),
                                            QStringLiteral("Ferrovane label")));
    if (m_report.showDialog()) {
        QPrintDialog dialog(&printer, m_parent);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
        if (dialog.exec() != QDialog::Accepted)
            return false; // the user cancelled: no error to show
    }

    PrinterPageSink sink(printer);
    if (!feed(sink)) {
        sink.abort();
        return false;
    }
    QString reason;
    if (!sink.finish(&reason))
        return failed(reason);

    // The print options now name the printer the job went to, as the after-print event
    // expects.
    m_report.setPrinterName(printer.printerName());
    if (m_report.OnPrintReport)
        m_report.OnPrintReport(printer.printerName());
    return true;
}

bool ReportEngine::ShowReport(bool clearLastReport)
{
    if (!PrepareReport(clearLastReport))
        return false;
    return ShowPreparedReport();
}

bool ReportEngine::ShowPreparedReport()
{
    PreviewWindow window(m_pages, m_parent);
    window.setPrintHandler([this] { return printPages(m_pages); });
    window.setExportHandler([this](const QString& path) {
        PdfPageSink sink(path);
        QString reason;
        for (const PreparedPage& page : m_pages) {
            if (!sink.addPage(page, &reason)) {
                sink.abort();
                return failed(reason);
            }
        }
        return sink.finish(&reason) || failed(reason);
    });
    window.exec();
    return true;
}
