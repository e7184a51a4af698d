#include "host/update/TUpdateService.h"

#include "common/AppFolders.h"
#include "common/IniFile.h"
#include "common/Settings.h"
#include "common/TUApp.h"
#include "common/TUSystem.h"
#include "common/ui/TUAppUi.h"
#include "framework/TQvrConfig.h"
#include "host/update/TVersionText.h"
#include "host/update/TFrmWaiting.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

const QString ListName = QStringLiteral("tempUpt.ini");
const QString RecordedName = QStringLiteral("localVersion.ini");
const QString PackageName = QStringLiteral("printupdate.zip");

// Created when missing, without parents: the program's folder exists.
bool ensureUpdateFolder(QString* error)
{
    const QString folder = USystem.GetStatePath() + QStringLiteral("update");
    if (QFileInfo(folder).isDir())
        return true;
    if (::mkdir(QFile::encodeName(folder).constData(), 0755) == 0)
        return true;
    *error = QStringLiteral("无法创建文件夹 %1：%2")
                 .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

// Empty when the file is missing; "0.0" when it lacks UPTFILE/Version.
QString listVersion(const QString& path)
{
    if (!QFile::exists(path))
        return QString();
    return IniFile(path).readString(QStringLiteral("UPTFILE"), QStringLiteral("Version"),
                                    QStringLiteral("0.0"));
}

// Failures are of no consequence: the next check records the list again.
void recordList()
{
    const QString folder = TUpdateService::UpdateFolder();
    if (!QFile::exists(folder + ListName))
        return;
    QFile::remove(folder + RecordedName);
    QFile::rename(folder + ListName, folder + RecordedName);
}

// Frees the waiting dialog however the check ends.
struct WaitingFormRelease
{
    WaitingFormRelease() = default;
    WaitingFormRelease(const WaitingFormRelease&) = delete;
    WaitingFormRelease& operator=(const WaitingFormRelease&) = delete;
    ~WaitingFormRelease() { FreeWaitingForm(); }
};

} // namespace

TUpdateService::TUpdateService(QWidget* mainWindow, QObject* parent)
    : QObject(parent), m_mainWindow(mainWindow)
{
}

QString TUpdateService::UpdateFolder()
{
    return USystem.GetStatePath() + QStringLiteral("update/");
}

void TUpdateService::CheckUpdate()
{
    const TQvrConfig config(Settings::filePath());
    CreateWaitingForm(QStringLiteral("正在检查更新文件，请稍后... ..."), m_mainWindow);
    const WaitingFormRelease release;
    ShowWaitingForm();

    const QString address = config.UpdateUrl();
    if (address.isEmpty()) {
        TUAppUi::MsgBox(
            QStringLiteral("检查更新完成，没有可以更新的服务器地址，继续使用当前版本即可。"));
        return;
    }
    QString newerFlag;
    QString error;
    switch (CheckIni(address, &newerFlag, &error)) {
    case StepResult::Aborted:
        TUAppUi::ErrorMsgBox(error);
        return;
    case StepResult::Failed:
        TUAppUi::MsgBox(QStringLiteral("检查更新完成，无可用更新。\r\n") + error);
        return;
    case StepResult::Completed:
        break;
    }
    if (newerFlag != QLatin1String("1")) {
        TUAppUi::MsgBox(QStringLiteral("当前程序已经是最新。"));
        return;
    }
    // Files the package manager owns are replaced by it alone; the list stays unrecorded so
    // the next check tells again until the package is upgraded.
    if (!AppFolders::current().programFolderWritable()) {
        TUAppUi::MsgBox(QStringLiteral("检查更新完成，发现新版本 %1。\r\n本机的扩展坞由系统的软件包"
                                       "管理器安装，请通过软件包管理器（例如 apt）安装新版本。")
                            .arg(listVersion(UpdateFolder() + ListName)));
        return;
    }
    if (!CheckZip(address, &error)) {
        TUAppUi::MsgBox(QStringLiteral("下载更新文件失败；\r\n") + error);
        return;
    }
    if (TUAppUi::ConfirmMsgDlg(QStringLiteral("检查更新完成，是否立即重启扩展坞？")))
        emit exitRequested(QStringLiteral("B"));
}

TUpdateService::StepResult TUpdateService::CheckIni(const QString& address, QString* newerFlag,
                                                    QString* error)
{
    if (!ensureUpdateFolder(error))
        return StepResult::Aborted;
    const QString folder = UpdateFolder();
    QString reason;
    if (!DownLoadUptIni(address + QStringLiteral("update.ini"), folder + ListName, &reason)) {
        *error = QStringLiteral("[CheckIni] 未获取到可用的更新列表：") + reason;
        return StepResult::Failed;
    }
    if (TVersionText::IsNewer(listVersion(folder + ListName), listVersion(folder + RecordedName))) {
        *newerFlag = QStringLiteral("1");
    } else {
        *newerFlag = QStringLiteral("0");
        recordList();
    }
    return StepResult::Completed;
}

bool TUpdateService::CheckZip(const QString& address, QString* error)
{
    QString reason;
    if (!ensureUpdateFolder(&reason) ||
        !DownLoadUptZip(address + PackageName, UpdateFolder() + PackageName, &reason)) {
        *error = QStringLiteral("[CheckZip] 未获取到可用的更新包：") + reason;
        return false;
    }
    recordList();
    return true;
}

bool TUpdateService::download(const QString& address, TUpdateHttpClient::Download kind,
                              const QString& filePath, QString* reason)
{
    // Whatever arrived, an error page too, replaces the file as a whole; a failed download
    // leaves the old file as it was.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        *reason = file.errorString();
        return false;
    }
    if (!m_http.Get(address, kind, &file, reason))
        return false;
    if (!file.commit()) {
        *reason = file.errorString();
        return false;
    }
    return true;
}

bool TUpdateService::DownLoadUptIni(const QString& address, const QString& filePath, QString* error)
{
    QString reason;
    if (download(address, TUpdateHttpClient::Download::List, filePath, &reason))
        return true;
    UApp.WriteLocalErrLog(QStringLiteral("DownLoadUptIni:") + address,
                          QStringLiteral("错误内容:") + reason);
    *error = address + QStringLiteral("   ") + reason;
    return false;
}

bool TUpdateService::DownLoadUptZip(const QString& address, const QString& filePath, QString* error)
{
    QString reason;
    if (download(address, TUpdateHttpClient::Download::Package, filePath, &reason))
        return true;
    UApp.WriteLocalErrLog(
        QStringLiteral("[DownLoadUptZip] 未获取到有效的更新包printupdate.zip，信息") + address,
        reason);
    *error = address + QStringLiteral("   ") + reason;
    return false;
}

bool TUpdateService::StartUpdater(const QString& argument)
{
    if (!AppFolders::current().programFolderWritable() ||
        !QFile::exists(UpdateFolder() + PackageName))
        return false;
    // No working folder of its own: Novalit finds everything beside its executable.
    return QProcess::startDetached(USystem.GetAppPath() + QStringLiteral("Novalit"), {argument});
}
