#pragma once

#include "report/core/FrxTypes.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;
class TfrxReport;
class TfrxReportPage;

// The report designer: its settings for new reports and pages, and the modal designer
// window. Saving belongs to the caller: Save and Save As call OnSaveReport, whose true
// answer counts the report as saved; a reason it leaves in error (a server's message) is
// shown in the designer's status bar.
//
//   TfrxDesigner designer;
//   designer.SetOnSaveReport([&](TfrxReport* r, bool saveAs, QString* error) {
//       return hook(r, saveAs, error);
//   });
//   designer.DesignReport(report, parent);   // blocks until the window is closed
class TfrxDesigner
{
public:
    using SaveReportHandler = std::function<bool(TfrxReport* report, bool saveAs, QString* error)>;

    // Settings for new reports and new pages.
    QString DefScriptLanguage = QStringLiteral("PascalScript");
    QString DefFontName = QStringLiteral("Arial");
    int DefFontHeight = -13; // character height of 13 pixels
    double DefLeftMargin = 10;
    double DefTopMargin = 10;
    double DefRightMargin = 10;
    double DefBottomMargin = 10;
    int DefPaperSize = 9; // A4
    double DefPaperWidth = 210;
    double DefPaperHeight = 297;
    Frx::Orientation DefOrientation = Frx::Orientation::Portrait;
    QString TemplateExt = QStringLiteral("fr3");
    int Restrictions = 0; // none: every command is available
    bool RTLLanguage = false;

    void SetOnSaveReport(SaveReportHandler handler) { m_onSave = std::move(handler); }
    const SaveReportHandler& OnSaveReport() const { return m_onSave; }

    // Opens the modal designer window on report (an empty report gets one new page first)
    // and returns when it is closed: true when the report was saved at least once.
    bool DesignReport(TfrxReport& report, QWidget* parent = nullptr);

    // A report without pages gets the script language and one new page.
    void PrepareReport(TfrxReport& report) const;
    // A new page named name with the default paper, margins and font.
    std::unique_ptr<TfrxReportPage> NewPage(const QString& name) const;

private:
    SaveReportHandler m_onSave;
};
