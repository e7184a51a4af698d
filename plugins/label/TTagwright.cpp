#include "plugins/label/TTagwright.h"

#include "common/BoundedJson.h"
#include "common/IntegerText.h"
#include "common/MemoryRelease.h"
#include "common/Settings.h"
#include "common/TUApp.h"
#include "common/TUSystem.h"
#include "common/TextTrim.h"
#include "common/ui/MessageBoxErrorReporter.h"
#include "common/ui/TUAppUi.h"
#include "framework/TQvrComService.h"
#include "plugins/label/FormatDefaults.h"
#include "plugins/label/TJSONDB.h"
#include "plugins/label/TLabelBinding.h"
#include "plugins/label/TLabelFormatSaver.h"
#include "plugins/label/TReportFunctions.h"
#include "report/core/TClientDataSet.h"
#include "report/core/TfrxReport.h"
#include "report/designer/TfrxDesigner.h"
#include "report/print/PrintJobWatch.h"
#include "report/print/ReportPrinter.h"
#include "report/render/ReportEngine.h"
#include "report/script/LocaleFormats.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSystemTrayIcon>
#include <QUrl>
#include <QWidget>

#include <cfenv>
#include <climits>
#include <cmath>
#include <exception>

namespace {

} // namespace

const QString TTagwright::SuccessMessage = QStringLiteral("标签打印格式设置完成！");
const QString TTagwright::FailureMessage =
    QStringLiteral("执行插件[标签打印]错误，请查看本地错误日志！");
const QString TTagwright::FailureLead = QStringLiteral("执行插件[标签打印]错误：");
const QString TTagwright::BlankRequestMessage =
    QStringLiteral("请求中没有数据，没有打印任何内容。");
const QString TTagwright::EmptyLabelMessage =
    QStringLiteral("标签没有可打印的页面（数据为空？）。");
const QString TTagwright::CancelledMessage = QStringLiteral("打印已取消，没有打印任何内容。");
const QString TTagwright::QueuedMessage =
    QStringLiteral("标签已送往打印机“%1”，正在排队等待打印（任务%2）。");
const QString TTagwright::PrintingMessage =
    QStringLiteral("标签已送往打印机“%1”，正在打印（任务%2）。");

TTagwright::TTagwright(QObject* AOwner)
    : TPlugin(AOwner), FMasterCds(std::make_unique<TClientDataSet>())
{
    // The plug-in library has its own copy of the service; a refusing answer shows a box.
    TQvrComService::SetErrorReporter(&MessageBoxErrorReporter::instance());
}

TTagwright::~TTagwright() = default;

QString TTagwright::SettingsFile() const
{
    return Settings::filePath();
}

QString TTagwright::Execute(const QString& params)
{
    Json result = Json::object();
    QString error;
    QString notice; // a call that ran through but printed nothing says so
    bool ok = true;
    try {
        TfrxReport report;
        m_report = &report;
        report.OnPrintReport = [this](const QString& printerUsed) {
            frxReportPrintReport(printerUsed);
        };
        if (!TReportFunctions::Announce(report, &error))
            ok = false;
        report.OnUserFunction = [this](const QString& name, const QVariantList& args) {
            return frxReportUserFunction(name, args);
        };
        report.SetSwapPageSize(false);
        report.ShowProgress = false;
        report.OldStyleProgress = true;

        // The binding releases its data sources and tables when it goes, whatever happened.
        TLabelBinding binding(report);
        if (ok) {
            switch (LoadReport(report, binding, params, &error)) {
            case LoadResult::Blank:
                // A page that sends nothing learns that nothing was done.
                error = BlankRequestMessage;
                ok = false;
                break;
            case LoadResult::Failed:
                ok = false;
                break;
            case LoadResult::Loaded:
                ok = CopiesAllowed(m_printerCopies, MaxCopies(SettingsFile()), &error);
                if (ok) {
                    report.SetCopies(m_printerCopies);
                    ok = Act(report, &result, &error, &notice);
                }
                break;
            }
        }
        binding.Release();
        m_report = nullptr;
    } catch (const std::exception& e) {
        m_report = nullptr;
        ok = false;
        error = QString::fromUtf8(e.what());
    }
    // The job's report, pages and pictures are gone: the dock waits with its idle memory.
    MemoryRelease::afterJob();

    if (ok) {
        result["status"] = 200;
        result["message"] = (notice.isEmpty() ? SuccessMessage : notice).toStdString();
    } else {
        UApp.WriteLocalErrLog(QStringLiteral("DockPlugin.Execute"), error);
        result["status"] = 5000;
        result["message"] = FailureText(error).toStdString();
    }
    return QString::fromStdString(result.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString TTagwright::EngineFailure(const QString& lead, const ReportEngine& engine)
{
    QStringList reasons = engine.errors();
    if (reasons.isEmpty())
        reasons << engine.errorString();
    // The first few reasons tell what to mend; the rest repeat them for further records.
    constexpr qsizetype MaxReasons = 3;
    if (reasons.size() > MaxReasons)
        reasons = reasons.mid(0, MaxReasons) << QStringLiteral("…");
    return lead + reasons.join(QStringLiteral("；"));
}

QString TTagwright::FailureText(const QString& reason)
{
    if (TextTrim::isBlank(reason))
        return FailureMessage;
    // A page shows the answer to a person: a long reason keeps its start, which says where,
    // and its end, which says why (chained script messages name the cause last).
    constexpr qsizetype Head = 300;
    constexpr qsizetype Tail = 300;
    if (reason.size() <= Head + Tail)
        return FailureLead + reason;
    return FailureLead + reason.left(Head) + QStringLiteral("…") + reason.right(Tail);
}

TTagwright::LoadResult TTagwright::LoadReport(TfrxReport& report, TLabelBinding& binding,
                                              const QString& params, QString* error)
{
    Q_UNUSED(report);
    if (TextTrim::isBlank(params))
        return LoadResult::Blank;

    QString stepMarker;
    auto fail = [&stepMarker, error](const QString& reason) {
        *error = reason;
        UApp.WriteLocalErrLog(QStringLiteral("LoadReport:"),
                              QStringLiteral("   ") + stepMarker + QStringLiteral("   ") + reason);
        return LoadResult::Failed;
    };

    QString jsonError;
    if (!BoundedJson::parse(params.toUtf8(), &m_request, &jsonError) || !m_request.is_object()) {
        m_request = Json();
        return fail(QStringLiteral("请求不是有效的 JSON 对象：") +
                    (jsonError.isEmpty() ? QString() : jsonError + QStringLiteral("：")) +
                    params.left(200));
    }
    m_labelId = TJSONDB::MemberText(m_request, "labelId");
    m_version = TJSONDB::MemberText(m_request, "version");
    m_token = TJSONDB::MemberText(m_request, "token");
    FMode = TJSONDB::MemberText(m_request, "mode");
    FHost = TJSONDB::MemberText(m_request, "host");
    const Json* printSet = TJSONDB::Member(m_request, "printSet");

    const Settings settings(SettingsFile());
    m_showSelPrinterWin = settings.text(Settings::SelectLblPrinter);
    m_printerName = settings.text(Settings::LblPrinterName);
    const QString updateAddress = UpdateAddress(FHost);
    QString addressProblem;
    if (!UpdateAddressAcceptable(updateAddress, &addressProblem)) {
        // A page must not put just anything into the settings file the updater reads.
        UApp.WriteLocalErrLog(QStringLiteral("UpdateAddress"),
                              QStringLiteral("[Update] WebUrl未写入：") + addressProblem);
    } else {
        QString writeError;
        if (!Settings(SettingsFile()).setText(Settings::WebUrl, updateAddress, &writeError))
            return fail(writeError);
    }

    if (printSet)
        FWebUrl = TJSONDB::MemberText(*printSet, "url");
    m_pictureHosts = TPictureHosts(FWebUrl.isEmpty() ? FHost : FWebUrl,
                                   TPictureHosts::ParseList(settings.text(Settings::PictureHosts)));

    stepMarker = QStringLiteral("1");
    QString reason;
    if (!GetLabelFormat(&reason))
        return fail(reason);
    stepMarker = QStringLiteral("2");

    const bool bound = binding.Bind(m_request, m_formatStr, *FMasterCds, &stepMarker, &reason);
    // The tables hold the data now: a long job does not keep the parsed request beside them.
    m_request = Json();
    if (!bound)
        return fail(reason);
    return LoadResult::Loaded;
}

QString TTagwright::ServerAddress() const
{
    return (FWebUrl.isEmpty() ? FHost : FWebUrl) + QStringLiteral("/system/executeplugin");
}

bool TTagwright::GetLabelFormat(QString* error)
{
    Json request;
    request["labelId"] = m_labelId.toStdString();
    request["plugin"] = "labelFormatPlugin";
    request["pluginData"] = {{"labelId", m_labelId.toStdString()}};
    request["token"] = m_token.toStdString();
    const Json reply = TQvrComService::ComService(ServerAddress(), 500, request);

    const Json* data = TJSONDB::Member(reply, "data");
    if (!data || !data->is_array()) {
        *error = QStringLiteral("未能从业务服务器取得标签格式：") +
                 TJSONDB::MemberText(reply, "message");
        return false;
    }
    if (!data->empty()) {
        const Json& first = data->front();
        m_formatStr = TJSONDB::MemberText(first, "PRNFORMAT");
        const Json* copies = TJSONDB::Member(first, "COPIES");
        m_printerCopies = copies ? CopiesFrom(*copies) : 0;
    }
    return true;
}

bool TTagwright::Act(TfrxReport& report, Json* result, QString* error, QString* notice)
{
    ReportEngine engine(report);
    engine.setLimits(ReportLimits(SettingsFile()));
    engine.setFormatSettings(ReportFormats(SettingsFile()));
    engine.setPictureFolders(PictureFolders(ReportPictureFolders(SettingsFile())));
    ReportPrinter printer(engine);
    const bool print = FMode == QLatin1String("0");
    const bool askPrinter = m_showSelPrinterWin == QLatin1String("1") || m_printerName.isEmpty();
    if (print || FMode == QLatin1String("1")) {
        // The engine shows nothing while preparing: what stopped it goes back to the page.
        if (!TLabelBinding::HasFormat(m_formatStr)) {
            *error = QStringLiteral("业务服务器上没有标签“%1”的格式。").arg(m_labelId);
            return false;
        }
        // The preview shows its pages and the print dialog waits for a person: both keep
        // the pages. A job for the remembered printer is laid out straight into it.
        if ((!print || askPrinter) && !engine.PrepareReport(true)) {
            *error = EngineFailure(QStringLiteral("准备标签时出错："), engine);
            return false;
        }
        if (engine.isPrepared() && engine.preparedPages().empty()) {
            *error = EmptyLabelMessage;
            return false;
        }
        // The preview prints to the remembered printer as a print request does.
        report.SetShowDialog(askPrinter);
        report.SetPrinterName(m_printerName);
        printer.setJobTitle([labelId = m_labelId, copies = report.Copies()](int pages) {
            return JobTitle(labelId, pages, copies);
        });
        printer.setJobWait(JobWaitSeconds(SettingsFile()) * 1000);
        printer.setExportName(m_labelId);
    }
    if (print) {
        if (!printer.Print()) {
            switch (printer.lastFailure()) {
            case ReportPrinter::Failure::Layout:
                *error = EngineFailure(QStringLiteral("准备标签时出错："), engine);
                return false;
            case ReportPrinter::Failure::NoPages:
                *error = EmptyLabelMessage;
                return false;
            case ReportPrinter::Failure::Output:
            case ReportPrinter::Failure::None:
                break;
            }
            // Without a reason the user cancelled the print dialog: no failure, but the
            // page learns that nothing was printed.
            if (!engine.errorString().isEmpty()) {
                *error = EngineFailure(QStringLiteral("打印失败："), engine);
                return false;
            }
            *notice = CancelledMessage;
        } else if (printer.lastJob().queued || printer.lastJob().printing) {
            const ReportPrinter::Job& job = printer.lastJob();
            *notice = (job.printing ? PrintingMessage : QueuedMessage).arg(job.printer).arg(job.id);
            // The page has its answer; a failure from now on goes to the log and the tray.
            PrintJobWatch::watch(job.printer, job.id, m_labelId, &PrintJobFailed);
        }
        (*result)["printerName"] = m_printerName.toStdString();
    } else if (FMode == QLatin1String("1")) {
        // The person at the open preview sees what its print or export buttons could not do.
        engine.setErrorHandler([](const QStringList& errors) {
            TUAppUi::ErrorMsgBox(QStringLiteral("打印或导出失败：") +
                                 errors.join(QLatin1Char('\n')));
        });
        printer.ShowPreparedReport();
    } else if (FMode == QLatin1String("2")) {
        // Modal: the call, and the waiting request, end when the designer is closed. What is
        // stored keeps the format's own defaults: the request's values only fill the view.
        const FormatDefaults defaults(m_formatStr, report);
        TfrxDesigner designer;
        designer.RecoveryFolder = USystem.GetStatePath() + QStringLiteral("recovery");
        designer.RecoveryKey = ServerAddress() + QLatin1Char('\n') + m_labelId;
        designer.Caption = m_labelId;
        designer.ServerFormatChanged = FormatChangedAt(report);
        designer.SetStoredFormat(
            [&defaults](const TfrxReport& designed) { return defaults.storableData(designed); });
        designer.SetOnSaveReport(
            [this, &defaults](TfrxReport* designed, bool saveAs, QString* error) {
                const std::unique_ptr<TfrxReport> stored = defaults.storable(*designed);
                return frxDesignerSaveReport(*stored, saveAs, error);
            });
        designer.DesignReport(report);
    }
    // Other modes do nothing.
    return true;
}

TLabelFormatSaver TTagwright::Saver() const
{
    TLabelFormatSaver saver;
    saver.webUrl = FWebUrl;
    saver.host = FHost;
    saver.labelId = m_labelId;
    saver.version = m_version;
    saver.token = m_token;
    return saver;
}

bool TTagwright::frxDesignerSaveReport(TfrxReport& Report, bool SaveAs, QString* error)
{
    TLabelFormatSaver saver = Saver();
    const bool saved = saver.frxDesignerSaveReport(&Report, SaveAs, error);
    if (!SaveAs)
        m_formatStr = saver.FormatStr();
    return saved;
}

void TTagwright::PrintJobFailed(const QString& labelId, const QString& reason)
{
    const QString text = QStringLiteral("标签“%1”打印失败：%2").arg(labelId, reason);
    UApp.WriteLocalErrLog(QStringLiteral("PrintJob"), text);
    // The host's tray icon, where the desktop has a tray.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* tray = window->findChild<QSystemTrayIcon*>()) {
            tray->showMessage(TUApp::Caption, text, QSystemTrayIcon::Warning);
            break;
        }
    }
}

QDateTime TTagwright::FormatChangedAt(const TfrxReport& report)
{
    // The format's own date of its last change: days since 1899-12-30, local time.
    bool ok = false;
    const double days =
        report.Root().prop(QStringLiteral("ReportOptions.LastChange")).toDouble(&ok);
    if (!ok || !std::isfinite(days) || days <= 0 || days > 2958465)
        return QDateTime();
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(qint64(days * 86400000.0));
}

void TTagwright::frxReportPrintReport(const QString& printerUsed)
{
    QString error;
    if (!Settings(SettingsFile()).setText(Settings::LblPrinterName, printerUsed, &error))
        UApp.WriteLocalErrLog(QStringLiteral("frxReportPrintReport"), error);
}

QVariant TTagwright::frxReportUserFunction(const QString& methodName, const QVariantList& params)
{
    if (!m_report)
        return QVariant();
    return TReportFunctions::Call(*m_report, methodName, params, nullptr, m_pictureHosts);
}

qint32 TTagwright::CopiesFrom(const Json& value)
{
    qint64 whole = 0;
    if (value.is_number_unsigned()) {
        whole = qint64(value.get<quint64>());
    } else if (value.is_number_integer()) {
        whole = value.get<qint64>();
    } else if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return 0;
        const int previous = std::fegetround();
        std::fesetround(FE_TONEAREST);
        whole = std::llrint(d);
        std::fesetround(previous);
    } else if (value.is_string()) {
        const auto parsed = IntegerText::parse(QString::fromStdString(value.get<std::string>()),
                                               IntegerText::Decimal);
        if (!parsed)
            return 0;
        whole = *parsed;
    } else {
        return 0;
    }
    return qint32(quint32(quint64(whole)));
}

PreparationLimits TTagwright::ReportLimits(const QString& settingsFile)
{
    const Settings settings(settingsFile);
    PreparationLimits limits;
    limits.maxPages = settings.integer(Settings::MaxPages, limits.maxPages);
    limits.maxRecordsPerBand =
        settings.integer(Settings::MaxRecordsPerBand, limits.maxRecordsPerBand);
    limits.maxExpressionSteps = settings.integer(
        Settings::MaxExpressionSteps, int(qMin<qint64>(limits.maxExpressionSteps, INT_MAX)));
    limits.maxPrepareSeconds =
        settings.integer(Settings::MaxPrepareSeconds, limits.maxPrepareSeconds);
    limits.maxObjectsPerPage =
        settings.integer(Settings::MaxObjectsPerPage, limits.maxObjectsPerPage);
    limits.maxJobMemoryMB = settings.integer(Settings::MaxJobMemoryMB, limits.maxJobMemoryMB);
    return limits;
}

FormatSettings TTagwright::ReportFormats(const QString& settingsFile)
{
    FormatSettings formats;
    LocaleFormats::apply(Settings(settingsFile).text(Settings::FormatLocale), &formats);
    return formats;
}

QString TTagwright::JobTitle(const QString& labelId, qint64 pages, qint32 copies)
{
    const qint64 labels = qMax<qint64>(1, pages) * qMax(1, copies);
    return QStringLiteral("%1 ×%2")
        .arg(labelId.isEmpty() ? QStringLiteral("label") : labelId)
        .arg(labels);
}

int TTagwright::JobWaitSeconds(const QString& settingsFile)
{
    constexpr int Default = 5;
    constexpr int Longest = 120; // the page's request waits for the answer
    const int seconds = Settings(settingsFile).integer(Settings::PrintJobWaitSeconds, Default);
    return seconds < 0 ? Default : qMin(seconds, Longest);
}

QStringList TTagwright::ReportPictureFolders(const QString& settingsFile)
{
    const QDir beside = QFileInfo(settingsFile).absoluteDir();
    const QString text = Settings(settingsFile).text(Settings::PictureFolders);
    QStringList folders;
    for (const QString& entry : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!entry.trimmed().isEmpty())
            folders << QDir::cleanPath(beside.absoluteFilePath(entry.trimmed()));
    }
    if (folders.isEmpty())
        folders << beside.absoluteFilePath(QStringLiteral("pictures"));
    return folders;
}

int TTagwright::MaxCopies(const QString& settingsFile)
{
    const int copies = Settings(settingsFile).integer(Settings::MaxCopies, DefaultMaxCopies);
    return copies > 0 ? copies : DefaultMaxCopies;
}

bool TTagwright::CopiesAllowed(qint32 copies, int maxCopies, QString* error)
{
    if (copies <= maxCopies)
        return true;
    *error = QStringLiteral("业务服务器要求打印%1份，超过允许的%2份（设置MaxCopies）")
                 .arg(copies)
                 .arg(maxCopies);
    return false;
}

bool TTagwright::UpdateAddressAcceptable(const QString& address, QString* problem)
{
    // No address at all clears the setting, as it always has.
    if (address.isEmpty())
        return true;
    if (address.size() > MaxUpdateAddress) {
        *problem =
            QStringLiteral("地址有%1个字符，超过%2个").arg(address.size()).arg(MaxUpdateAddress);
        return false;
    }
    for (const QChar c : address) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            *problem = QStringLiteral("地址含有控制字符");
            return false;
        }
    }
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty()) {
        *problem = QStringLiteral("不是http或https地址：") + address.left(200);
        return false;
    }
    return true;
}

QString TTagwright::UpdateAddress(const QString& host)
{
    const qsizetype slash = host.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : host.left(slash + 1);
}
