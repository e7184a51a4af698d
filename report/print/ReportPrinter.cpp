#include "report/print/ReportPrinter.h"

#include "common/printing/CupsJob.h"
#include "common/printing/CupsPrinters.h"
#include "report/core/TfrxReport.h"
#include "report/print/PreviewWindow.h"
#include "report/print/QtTranslations.h"
#include "report/print/RasterPageSink.h"
#include "report/render/CountingPageSink.h"
#include "report/render/PdfPageSink.h"
#include "report/render/ReportEngine.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace {

// The paper of the first page a sink is given, the job's media; whether the job's own
// output failed (rather than the layout feeding it).
class FirstPaperSink : public PageSink
{
public:
    explicit FirstPaperSink(PageSink& inner) : m_inner(inner) {}
    bool addPage(const PreparedPage& page, QString* error) override
    {
        if (m_pages++ == 0)
            m_paper = page.paperSize;
        if (m_inner.addPage(page, error))
            return true;
        m_outputFailed = true;
        return false;
    }
    bool finish(QString* error) override { return m_inner.finish(error); }
    void abort() override { m_inner.abort(); }
    double resolution() const override { return m_inner.resolution(); }
    QSizeF paper() const { return m_paper; }
    bool outputFailed() const { return m_outputFailed; }

private:
    PageSink& m_inner;
    QSizeF m_paper;
    bool m_outputFailed = false;
};

} // namespace

ReportPrinter::ReportPrinter(ReportEngine& engine, QWidget* parent)
    : m_engine(engine), m_parent(parent)
{
}

bool ReportPrinter::Print()
{
    if (m_engine.isPrepared())
        return printPages(m_engine.preparedPages());
    // Nothing prepared: lay the report out straight into the job, page by page; a long run
    // never holds its pages.
    m_failure = Failure::None;
    m_streaming = true;
    const bool printed = printWith([this](PageSink& sink) { return layoutInto(sink); });
    m_streaming = false;
    return printed;
}

bool ReportPrinter::layoutInto(PageSink& sink)
{
    if (!m_engine.layout(sink)) {
        m_failure = Failure::Layout;
        return false;
    }
    if (sink.pageCount() == 0) {
        m_failure = Failure::NoPages;
        return m_engine.failed(QStringLiteral("报表没有可打印的页面"));
    }
    return true;
}

bool ReportPrinter::refuse(const QString& reason)
{
    // A streamed job is laid out only once the printer takes it: what is wrong with the
    // label itself is still told first, as when its pages were prepared before.
    if (m_streaming) {
        CountingPageSink counter;
        if (!layoutInto(counter))
            return false;
    }
    m_failure = Failure::Output;
    return m_engine.failed(reason);
}

QString ReportPrinter::jobTitle(int pages) const
{
    if (m_jobTitle)
        return m_jobTitle(pages);
    return m_engine.report().Root().prop(QStringLiteral("ReportOptions.Name"),
                                         QStringLiteral("Ferrovane label"));
}

bool ReportPrinter::printPages(const std::vector<PreparedPage>& pages)
{
    m_engine.clearError();
    m_failure = Failure::None;
    if (pages.empty()) {
        m_failure = Failure::NoPages;
        return m_engine.failed(QStringLiteral("报表没有可打印的页面"));
    }
    return printWith([this, &pages](PageSink& sink) {
        QString reason;
        for (const PreparedPage& page : pages) {
            if (!sink.addPage(page, &reason))
                return m_engine.failed(reason);
        }
        return true;
    });
}

bool ReportPrinter::printWith(const std::function<bool(PageSink&)>& feed)
{
    TfrxReport& report = m_engine.report();
    m_job = Job();
    QString name = report.PrinterName();
    if (name.isEmpty() || TfrxReport::IsDefaultPrinterName(name))
        name = QPrinterInfo::defaultPrinterName();
    const bool known = !name.isEmpty() && !QPrinterInfo::printerInfo(name).isNull();
    if (!known && !report.ShowDialog()) {
        return refuse(name.isEmpty() ? QStringLiteral("没有安装打印机")
                                     : QStringLiteral("打印机“%1”未安装").arg(name));
    }
    int copies = qMax(1, report.Copies());
    if (report.ShowDialog()) {
        QPrinter printer(QPrinter::HighResolution);
        if (known)
            printer.setPrinterName(name);
        printer.setCopyCount(copies);
        QtTranslations::install();
        QPrintDialog dialog(&printer, m_parent);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
        if (dialog.exec() != QDialog::Accepted)
            return false; // the user cancelled: no error to show
        name = printer.printerName();
        copies = qMax(1, printer.copyCount());
    }
    if (!submit(name, copies, feed))
        return false;

    // The print options now name the printer the job went to, as the after-print event
    // expects.
    report.SetPrinterName(name);
    if (report.OnPrintReport)
        report.OnPrintReport(name);
    return true;
}

bool ReportPrinter::submit(const QString& printerName, int copies,
                           const std::function<bool(PageSink&)>& feed)
{
    // The printer's own word before anything is drawn: a stopped printer or one refusing
    // jobs would keep the job and print nothing.
    PrinterStatus printer;
    QString reason;
    if (!CupsPrinters::status(printerName, &printer, &reason))
        return refuse(reason);
    if (const QString refusal = printer.refusal(); !refusal.isEmpty())
        return refuse(refusal);

    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/ferrovane-print-XXXXXX"));
    if (!folder.isValid()) {
        m_failure = Failure::Output;
        return m_engine.failed(
            QStringLiteral("无法创建打印用的临时文件夹：%1").arg(folder.errorString()));
    }
    CupsJob::Options options;
    options.copies = copies;
    // Pages drawn at the printer's own resolution put barcode modules on whole dots.
    const int dpi = printer.resolutions.isEmpty() ? 0 : printer.resolutions.front();
    std::unique_ptr<PageSink> output;
    const QString path = folder.filePath(QStringLiteral("job"));
    if (printer.hasLabelDriver() && dpi > 0) {
        // A label driver gets the dots themselves: a PDF would be matched to the nearest
        // listed paper, turned when that paper is listed the other way round.
        output = std::make_unique<RasterPageSink>(path, dpi, copies);
        options.format = QString::fromLatin1(RasterPageSink::MimeType);
        options.copies = 1; // the raster's pages carry the copies
    }
    PdfPageSink* pdf = nullptr;
    if (!output) {
        output = std::make_unique<PdfPageSink>(path);
        pdf = static_cast<PdfPageSink*>(output.get());
        if (dpi > 0)
            pdf->setResolution(dpi);
    }
    FirstPaperSink sink(*output);
    // Nothing reaches the printer unless every page was drawn.
    if (!feed(sink)) {
        sink.abort();
        if (sink.outputFailed())
            m_failure = Failure::Output;
        return false;
    }
    // The number of pages, and so the title, is known now, before the job is complete.
    options.title = jobTitle(sink.pageCount());
    if (pdf)
        pdf->setTitle(options.title);
    if (!sink.finish(&reason)) {
        m_failure = Failure::Output;
        return m_engine.failed(reason);
    }

    options.mediaMm = sink.paper();
    const int id = CupsJob::submit(printerName, path, options, &reason);
    if (id <= 0) {
        m_failure = Failure::Output;
        return m_engine.failed(reason);
    }
    m_job.printer = printerName;
    m_job.id = id;
    if (!awaitJob(printerName)) {
        m_failure = Failure::Output;
        return false;
    }
    return true;
}

bool ReportPrinter::awaitJob(const QString& printerName)
{
    // The job is the printer system's now; the answer waits a bounded time for the printer
    // to take it, fail it, or leave it queued.
    QDeadlineTimer deadline(qMax(0, m_jobWaitMs));
    CupsJob::Status status;
    QString reason;
    for (;;) {
        if (!CupsJob::status(m_job.id, &status, &reason))
            return m_engine.failed(reason);
        if (status.failed())
            return m_engine.failed(
                QStringLiteral("打印机“%1”：%2").arg(printerName, status.failure()));
        if (status.state == CupsJob::Completed)
            return true;
        if (status.state == CupsJob::Pending) {
            // A printer that stops on an error keeps the job pending behind it.
            PrinterStatus printer;
            if (CupsPrinters::status(printerName, &printer, nullptr) &&
                printer.state == PrinterStatus::Stopped) {
                const QString refusal = printer.refusal();
                return m_engine.failed(refusal +
                                       QStringLiteral("，打印任务%1未打印").arg(m_job.id));
            }
        }
        if (deadline.hasExpired())
            break;
        QThread::msleep(qMin<qint64>(100, qMax<qint64>(1, deadline.remainingTime())));
    }
    m_job.printing = status.state == CupsJob::Processing;
    m_job.queued = !m_job.printing;
    return true;
}

QString ReportPrinter::exportPath() const
{
    QString name = m_exportName;
    // A label id may hold anything; the file name keeps what a file system takes.
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    name.replace(unsafe, QStringLiteral("_"));
    name = name.trimmed().left(120);
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name = QStringLiteral("label") + name;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(folder.isEmpty() ? QDir::homePath() : folder)
        .filePath(name + QStringLiteral(".pdf"));
}

bool ReportPrinter::ShowReport(bool clearLastReport)
{
    if (!m_engine.PrepareReport(clearLastReport))
        return false;
    return ShowPreparedReport();
}

bool ReportPrinter::ShowPreparedReport()
{
    const std::vector<PreparedPage>& pages = m_engine.preparedPages();
    QtTranslations::install();
    PreviewWindow window(pages, m_parent);
    window.setPrintHandler([this, &pages](bool choosePrinter) {
        // The remembered printer unless the person asks for the dialog or that printer is
        // gone.
        TfrxReport& report = m_engine.report();
        const bool showDialog = report.ShowDialog();
        const QString name = report.PrinterName();
        const bool installed = TfrxReport::IsDefaultPrinterName(name)
                                   ? !QPrinterInfo::defaultPrinterName().isEmpty()
                                   : !name.isEmpty() && !QPrinterInfo::printerInfo(name).isNull();
        if (choosePrinter || !installed)
            report.SetShowDialog(true);
        const bool printed = printPages(pages);
        report.SetShowDialog(showDialog);
        return printed;
    });
    window.setExportPath(exportPath());
    window.setExportHandler([this, &pages](const QString& path) {
        PdfPageSink sink(path);
        QString reason;
        for (const PreparedPage& page : pages) {
            if (!sink.addPage(page, &reason)) {
                sink.abort();
                return m_engine.failed(reason);
            }
        }
        return sink.finish(&reason) || m_engine.failed(reason);
    });
    window.exec();
    return true;
}
