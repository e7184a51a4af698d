#pragma once

#include "framework/TPlugin.h"
#include "plugins/label/TPictureHosts.h"
#include "report/render/PreparationBudget.h"
#include "report/script/FormatSettings.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <nlohmann/json.hpp>

#include <memory>

class TClientDataSet;
class TLabelBinding;
class ReportEngine;
class TLabelFormatSaver;
class TfrxReport;

// The label plug-in "LblPrint": fetches a label format from the business server, binds the
// request's data and variables to it and prints it, previews it or opens it in the designer.
// One object per request; Execute never lets a failure escape and answers with "status"
// 200 or 5000; a 5000 message says in Chinese what went wrong. The engine shows no box of
// its own while preparing: its reasons go into the answer and the error log.
class TTagwright : public TPlugin
{
public:
    using Json = nlohmann::ordered_json;

    static const QString SuccessMessage; // "标签打印格式设置完成！"
    static const QString FailureMessage; // "执行插件[标签打印]错误，请查看本地错误日志！"
    // A failure's answer: this lead, then what went wrong.
    static const QString FailureLead;         // "执行插件[标签打印]错误："
    static const QString BlankRequestMessage; // a request without any text
    static const QString CancelledMessage;    // the user cancelled the print dialog (200)
    static const QString EmptyLabelMessage;   // the label's layout gave no page
    // The job waits in the printer's queue after the wait (200): printer, job id.
    static const QString QueuedMessage;
    // The printer is still printing the job after the wait (200): printer, job id.
    static const QString PrintingMessage;

    explicit TTagwright(QObject* AOwner = nullptr);
    ~TTagwright() override;

    QString Execute(const QString& params) override;

    // A job that failed after its request was answered: logged, and shown at the tray.
    static void PrintJobFailed(const QString& labelId, const QString& reason);
    // After each print job: remembers the printer the job went to.
    void frxReportPrintReport(const QString& printerUsed);
    // The designer's save command: Save uploads the report to the business server and
    // counts as saved only when the server stored it; Save As writes a local ".fr3" file chosen
    // in a save dialog and counts as saved only when a file was written.
    bool frxDesignerSaveReport(TfrxReport& Report, bool SaveAs, QString* error = nullptr);
    // Script calls of the announced functions.
    QVariant frxReportUserFunction(const QString& methodName, const QVariantList& params);

    // Copies from the server's "COPIES": whole numbers, ties to even, anything else 0, the
    // low 32 bits kept.
    static qint32 CopiesFrom(const Json& value);
    // A print job's name: the label and how many labels it prints ("product-cn ×3").
    static QString JobTitle(const QString& labelId, qint64 pages, qint32 copies);
    // How long a print waits for the printer to take the job: [Setting]
    // PrintJobWaitSeconds, 5 by default, at most 120, 0 not at all.
    static int JobWaitSeconds(const QString& settingsFile);
    // The update address: host up to and including its last "/".
    static QString UpdateAddress(const QString& host);
    // Whether an update address may be written to [Update] WebUrl: empty, or an http(s)
    // URL of at most MaxUpdateAddress characters without control characters; false with
    // the problem otherwise.
    static constexpr qsizetype MaxUpdateAddress = 2048;
    static bool UpdateAddressAcceptable(const QString& address, QString* problem);
    // The bounds of each label preparation from the [Report] section of the settings file;
    // a missing or non-positive value keeps the engine's default.
    static PreparationLimits ReportLimits(const QString& settingsFile);
    // Number and currency formats of the locale [Report] FormatLocale names (zh_CN when
    // missing or unknown).
    static FormatSettings ReportFormats(const QString& settingsFile);
    // When the format says it last changed (ReportOptions.LastChange); invalid when unknown.
    static QDateTime FormatChangedAt(const TfrxReport& report);
    // Copies one request may print ([Report] MaxCopies; a missing or non-positive value
    // keeps the default), and whether copies stay within it (false with the reason).
    static constexpr int DefaultMaxCopies = 999;
    static int MaxCopies(const QString& settingsFile);
    // The folders Picture.LoadFromFile may read ([Report] PictureFolders, separated by
    // semicolons, relative to the settings file's folder); by default the folder "pictures"
    // beside the settings file.
    static QStringList ReportPictureFolders(const QString& settingsFile);
    static bool CopiesAllowed(qint32 copies, int maxCopies, QString* error);

private:
    enum class LoadResult
    {
        Blank,
        Loaded,
        Failed
    };

    // Reads the request, the settings, the format and binds them to report; on failure
    // the "LoadReport:" record is written and the reason returned.
    LoadResult LoadReport(TfrxReport& report, TLabelBinding& binding, const QString& params,
                          QString* error);
    bool GetLabelFormat(QString* error);
    QString ServerAddress() const;
    // The save hook's view of this request (server address, label, version, token).
    TLabelFormatSaver Saver() const;
    // Prints, previews or designs; notice is set when the call ran through without output.
    bool Act(TfrxReport& report, Json* result, QString* error, QString* notice);
    static QString EngineFailure(const QString& lead, const ReportEngine& engine);
    static QString FailureText(const QString& reason);
    QString SettingsFile() const;

    QString FWebUrl;
    QString m_labelId;
    QString FMode;
    QString m_formatStr;
    qint32 m_printerCopies = 0;
    QString m_version;
    QString m_token;
    QString m_showSelPrinterWin;
    QString m_printerName;
    QString FHost;
    std::unique_ptr<TClientDataSet> FMasterCds;
    TfrxReport* m_report = nullptr;

    Json m_request;               // the parsed request, for the binding
    TPictureHosts m_pictureHosts; // where LoadImageToView may fetch for this request
};
