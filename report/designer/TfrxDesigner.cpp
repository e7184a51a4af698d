#include "report/designer/TfrxDesigner.h"

#include "common/ui/TUAppUi.h"
#include "report/core/TfrxBand.h"
#include "report/core/TfrxDBDataset.h"
#include "report/core/TfrxReport.h"
#include "report/core/TfrxReportPage.h"
#include "report/designer/DesignerWindow.h"
#include "report/designer/LabelSetupDialog.h"
#include "report/designer/RecoveryStore.h"

bool TfrxDesigner::DesignReport(TfrxReport& report, QWidget* parent)
{
    const bool restored = OfferRecovery(report);
    if (report.Pages().isEmpty())
        NewLabel(report, parent);
    PrepareReport(report);
    DesignerWindow window(report, *this, parent);
    if (restored)
        window.markRestored();
    window.exec();
    return window.savedOnce();
}

QByteArray TfrxDesigner::StoredFormat(const TfrxReport& report) const
{
    return m_stored ? m_stored(report) : report.SaveToData();
}

RecoveryStore TfrxDesigner::Recovery() const
{
    return RecoveryStore(RecoveryFolder, RecoveryKey);
}

bool TfrxDesigner::OfferRecovery(TfrxReport& report) const
{
    const RecoveryStore store = Recovery();
    if (!store.exists())
        return false;
    const QDateTime written = store.writtenAt();
    if (ServerFormatChanged.isValid() && written <= ServerFormatChanged)
        return false; // the server holds later work than the copy
    QByteArray copy;
    QString error;
    if (!store.read(&copy, &error)) {
        TUAppUi::ErrorMsgBox(QStringLiteral("恢复副本无法读取：") + error);
        return false;
    }
    if (copy == StoredFormat(report)) {
        store.remove(); // nothing the server does not hold already
        return false;
    }
    const QString question =
        QStringLiteral("此标签有上次未保存到业务服务器的修改（%1 自动保存的恢复副本）。\n"
                       "恢复这些修改，还是丢弃它们？")
            .arg(written.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    const int answer = TUAppUi::MsgDlg(question, MsgFlags::MB_ICONQUESTION | MsgFlags::MB_YESNO,
                                       {QStringLiteral("恢复"), QStringLiteral("丢弃")});
    if (answer != MsgResult::IDYES) {
        store.remove();
        return false;
    }
    TfrxReport restored;
    if (!restored.LoadFromData(copy, &error)) {
        TUAppUi::ErrorMsgBox(QStringLiteral("恢复副本无法读取：") + error);
        return false;
    }
    // Run-time data sources and functions stay; the layout, variables and data entries are
    // the copy's.
    report.AssignDefinition(restored);
    return true;
}

void TfrxDesigner::NewLabel(TfrxReport& report, QWidget* parent) const
{
    if (!report.Pages().isEmpty())
        return;
    LabelSetup setup;
    LabelSetupDialog::ask(parent, &setup); // cancelled: the default label
    if (!report.Root().hasProp(QStringLiteral("ScriptLanguage")))
        report.Root().setProp(QStringLiteral("ScriptLanguage"), DefScriptLanguage);
    std::unique_ptr<TfrxReportPage> page = NewPage(QStringLiteral("Page1"));
    setup.applyTo(*page);
    auto band = std::make_unique<TfrxBand>(QStringLiteral("TfrxMasterData"));
    band->setName(QStringLiteral("MasterData1"));
    const QSizeF area = page->printableSizePx();
    band->setRect(QRectF(0, 0, area.width(), area.height()));
    const QList<TfrxDBDataset*> sources = report.DataSets().dataSources();
    if (!sources.isEmpty())
        band->setProp(QStringLiteral("DataSetName"), sources.first()->UserName());
    else
        band->setIntProp(QStringLiteral("RowCount"), 1); // prints once without data
    page->addChild(std::move(band));
    setup.applyTo(*page); // the band takes the columns
    report.Root().addChild(std::move(page));
}

void TfrxDesigner::PrepareReport(TfrxReport& report) const
{
    if (!report.Pages().isEmpty())
        return;
    if (!report.Root().hasProp(QStringLiteral("ScriptLanguage")))
        report.Root().setProp(QStringLiteral("ScriptLanguage"), DefScriptLanguage);
    report.Root().addChild(NewPage(QStringLiteral("Page1")));
}

std::unique_ptr<TfrxReportPage> TfrxDesigner::NewPage(const QString& name) const
{
    auto page = std::make_unique<TfrxReportPage>();
    page->setName(name);
    // The format's own spelling of the window-text colour, so the page follows the system.
    page->setProp(QStringLiteral("Font.Charset"), QStringLiteral("1"));
    page->setProp(QStringLiteral("Font.Color"), QStringLiteral("-16777208"));
    page->setIntProp(QStringLiteral("Font.Height"), DefFontHeight);
    page->setProp(QStringLiteral("Font.Name"), DefFontName);
    page->setIntProp(QStringLiteral("Font.Style"), 0);
    const bool landscape = DefOrientation == Frx::Orientation::Landscape;
    page->setProp(QStringLiteral("Orientation"),
                  landscape ? QStringLiteral("poLandscape") : QStringLiteral("poPortrait"));
    page->setPaperSize(landscape ? DefPaperHeight : DefPaperWidth,
                       landscape ? DefPaperWidth : DefPaperHeight, DefPaperSize);
    page->setMargins(DefLeftMargin, DefTopMargin, DefRightMargin, DefBottomMargin);
    return page;
}
