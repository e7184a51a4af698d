#pragma once

#include "report/core/FrxTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

class QWidget;
class RecoveryStore;
class TfrxReport;
class TfrxReportPage;

// The report designer: its settings for new reports and pages, and the modal designer
// window. Saving belongs to the caller: Save and Save As call OnSaveReport, whose true
// answer counts the report as saved (for Save: the server stored it); a reason it leaves in
// error is shown in the designer's status bar and, for a failed Save, in a box that offers
// to try again or save a local copy. With a recovery folder and key the designer keeps a
// recovery copy of unsaved work and offers it when the label is designed again.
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
    // What the window's title names beside its own name, e.g. the label being designed, so
    // several designer windows can be told apart; empty: nothing.
    QString Caption;

    // Recovery copies: folder and the label's key (both needed), how often unsaved work is
    // written, and when the server's format last changed (unknown: invalid).
    QString RecoveryFolder;
    QString RecoveryKey;
    int RecoveryIntervalMs = 30000;
    QDateTime ServerFormatChanged;

    // What is kept of a designed report (uploads, local copies, recovery copies); by default
    // the report as it is.
    using StoredFormatHandler = std::function<QByteArray(const TfrxReport& report)>;
    void SetStoredFormat(StoredFormatHandler handler) { m_stored = std::move(handler); }
    QByteArray StoredFormat(const TfrxReport& report) const;
    RecoveryStore Recovery() const;
    // Offers the recovery copy of this label when there is one newer than the server's
    // format (恢复 / 丢弃); true when the report was replaced by it. 丢弃 removes the copy.
    bool OfferRecovery(TfrxReport& report) const;
    // A report without pages becomes a label: the label setup (its defaults when cancelled)
    // gives the page, and a data band on the first data source fills it.
    void NewLabel(TfrxReport& report, QWidget* parent = nullptr) const;

    void SetOnSaveReport(SaveReportHandler handler) { m_onSave = std::move(handler); }
    const SaveReportHandler& OnSaveReport() const { return m_onSave; }

    // Opens the modal designer window on report (after offering a recovery copy; an empty
    // report becomes a new label first) and returns when it is closed: true when the report
    // was saved at least once.
    bool DesignReport(TfrxReport& report, QWidget* parent = nullptr);

    // A report without pages gets the script language and one new page.
    void PrepareReport(TfrxReport& report) const;
    // A new page named name with the default paper, margins and font.
    std::unique_ptr<TfrxReportPage> NewPage(const QString& name) const;

private:
    SaveReportHandler m_onSave;
    StoredFormatHandler m_stored;
};
