#include "report/render/ReportEngine.h"

#include "report/core/TfrxBarCodeView.h"
#include "report/core/TfrxBarcode2DView.h"
#include "report/core/TfrxMemoView.h"
#include "report/core/TfrxReport.h"
#include "report/render/CollectingPageSink.h"
#include "report/render/CountingPageSink.h"
#include "report/render/PdfPageSink.h"
#include "report/render/PictureCache.h"
#include "report/render/PngPageSink.h"
#include "report/render/ReportPreparer.h"
#include "report/render/ReportScriptContext.h"
#include "report/render/ReportScriptRuntime.h"
#include "report/script/ScriptEngine.h"

ReportEngine::ReportEngine(TfrxReport& report) : m_report(report) {}

ReportEngine::~ReportEngine() = default;

bool ReportEngine::failed(const QString& reason)
{
    m_error = reason;
    if (m_errors.isEmpty() && !reason.isEmpty())
        m_errors << reason;
    if (m_onError && !m_errors.isEmpty())
        m_onError(m_errors);
    return false;
}

bool ReportEngine::needsTotalPages() const
{
    // A script may write texts with TotalPages# into objects.
    if (m_report.ScriptText().contains(QLatin1String("TotalPages"), Qt::CaseInsensitive))
        return true;
    for (const TfrxView* view : m_report.AllViews()) {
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

    // One clock and one step count for both passes.
    const PreparationBudget budget(m_limits);
    ScriptEngine engine;
    engine.setBudget(budget.scriptBudget());
    engine.setFormatSettings(m_formatSettings);
    ReportScriptContext context(m_report);
    context.setLayoutOnly(m_layoutOnly);
    engine.setContext(&context);
    const TfrxFunctionList& functions = m_report.Functions();
    for (int i = 0; i < functions.Count(); ++i) {
        const TfrxFunctionList::Function& f = functions.Items(i);
        QString refused;
        if (!engine.addFunction(f.declaration, f.category, f.description, &refused))
            return failed(QStringLiteral("函数%1无法加入表达式：%2").arg(f.name, refused));
    }
    engine.setUserFunctionHandler([this](const QString& name, const QList<ScriptValue>& args,
                                         ScriptValue* result, QString* error) {
        if (!m_report.OnUserFunction) {
            *error = QStringLiteral("函数%1没有处理程序").arg(name);
            return false;
        }
        QVariantList params;
        for (const ScriptValue& arg : args)
            params << arg.toVariant();
        *result = ScriptValue::fromVariant(m_report.OnUserFunction(name, params));
        return true;
    });

    // Each distinct picture is decoded once for both passes.
    PictureCache pictures;
    QString reason;
    if (needsTotalPages()) {
        // TotalPages# is known only after a whole layout: count first, then draw.
        CountingPageSink counter;
        ReportScriptRuntime script(m_report, engine, context);
        script.setPictureFolders(m_pictureFolders);
        if (!script.load(&reason))
            return failed(reason);
        ReportPreparer pass(m_report, engine, context);
        pass.setBudget(budget);
        pass.setScript(&script);
        pass.setPictureCache(&pictures);
        if (!pass.run(counter, &reason)) {
            m_errors = engine.errors();
            return failed(reason);
        }
        context.setTotalPages(counter.pageCount());
        engine.clearErrors();
    }
    ReportScriptRuntime script(m_report, engine, context);
    script.setPictureFolders(m_pictureFolders);
    if (!script.load(&reason)) {
        sink.abort();
        return failed(reason);
    }
    ReportPreparer preparer(m_report, engine, context);
    preparer.setBudget(budget);
    preparer.setScript(&script);
    preparer.setPictureCache(&pictures);
    const bool ok = preparer.run(sink, &reason);
    m_warnings = context.warnings() + preparer.warnings() + engine.warnings();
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
        return failed(QStringLiteral("分辨率%1 dpi超出范围（1至2400）").arg(dpi));
    PngPageSink sink(path, dpi);
    if (!render(sink))
        return false;
    if (files)
        *files = sink.files();
    return true;
}
