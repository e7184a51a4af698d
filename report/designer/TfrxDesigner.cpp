#include "report/designer/TfrxDesigner.h"

#include "report/core/TfrxReport.h"
#include "report/core/TfrxReportPage.h"
#include "report/designer/DesignerWindow.h"

bool TfrxDesigner::DesignReport(TfrxReport& report, QWidget* parent)
{
    PrepareReport(report);
    DesignerWindow window(report, *this, parent);
    window.exec();
    return window.savedOnce();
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
