#include "report/print/ReportPrinter.h"

#include "report/core/TfrxReport.h"
#include "report/print/PreviewWindow.h"
#include "report/print/PrinterPageSink.h"
#include "report/print/PrinterResolution.h"
#include "report/print/QtTranslations.h"
#include "report/render/PdfPageSink.h"
#include "report/render/ReportEngine.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

ReportPrinter::ReportPrinter(ReportEngine& engine, QWidget* parent)
    : m_engine(engine), m_parent(parent)
{
}

bool ReportPrinter::Print()
{
    if (m_engine.isPrepared())
        return printPages(m_engine.preparedPages());
    // Nothing prepared: lay the report out straight into the printer, page by page.
    return printWith([this](PageSink& sink) { return m_engine.layout(sink); });
}

bool ReportPrinter::printPages(const std::vector<PreparedPage>& pages)
{
    m_engine.clearError();
    if (pages.empty())
        return m_engine.failed(QStringLiteral("报表没有可打印的页面"));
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
    QPrinter printer(QPrinter::HighResolution);
    QString name = report.PrinterName();
    if (name.isEmpty() || TfrxReport::IsDefaultPrinterName(name))
        name = QPrinterInfo::defaultPrinterName();
    const bool known = !name.isEmpty() && !QPrinterInfo::printerInfo(name).isNull();
    if (!known && !report.ShowDialog()) {
        return m_engine.failed(name.isEmpty() ? QStringLiteral("没有安装打印机")
                                              : QStringLiteral("打印机“%1”未安装").arg(name));
    }
    if (known)
        printer.setPrinterName(name);
    printer.setCopyCount(qMax(1, report.Copies()));
    printer.setDocName(report.Root().prop(QStringLiteral("ReportOptions.Name"),
                                          QStringLiteral("Ferrovane label")));
    if (report.ShowDialog()) {
        QtTranslations::install();
        QPrintDialog dialog(&printer, m_parent);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
        if (dialog.exec() != QDialog::Accepted)
            return false; // the user cancelled: no error to show
    }

    // Pages drawn at the printer's own resolution put barcode modules on whole dots.
    if (const int dpi = PrinterResolution::defaultDpi(printer.printerName()); dpi > 0)
        printer.setResolution(dpi);

    PrinterPageSink sink(printer);
    if (!feed(sink)) {
        sink.abort();
        return false;
    }
    QString reason;
    if (!sink.finish(&reason))
        return m_engine.failed(reason);

    // The print options now name the printer the job went to, as the after-print event
    // expects.
    report.SetPrinterName(printer.printerName());
    if (report.OnPrintReport)
        report.OnPrintReport(printer.printerName());
    return true;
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
    window.setPrintHandler([this, &pages] { return printPages(pages); });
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
