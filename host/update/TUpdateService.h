#pragma once

#include "host/update/TUpdateHttpClient.h"

#include <QObject>
#include <QString>

class QWidget;

// The host's update check: fetches the version list and the package from the update
// address into the "update" folder beside the host, and hands a waiting package over to the
// updater when the host ends. Runs on the GUI thread; the downloads block it.
class TUpdateService : public QObject
{
    Q_OBJECT
public:
    // Outcome of the list step: Aborted when the update folder could not be made, which
    // ends the whole check.
    enum class StepResult
    {
        Completed,
        Failed,
        Aborted
    };

    explicit TUpdateService(QWidget* mainWindow, QObject* parent = nullptr);

    // The tray entry "检查更新".
    void CheckUpdate();

    // Starts Novalit with "A" or "B" when update/printupdate.zip waits in the program's
    // folder; false otherwise (no package, or the program could not be started).
    static bool StartUpdater(const QString& argument);

    // The program's folder followed by "update/".
    static QString UpdateFolder();

    // Fetches "update.ini" below the address; newerFlag becomes "1" when its version is newer
    // than the recorded one, "0" otherwise (and the list is then recorded).
    StepResult CheckIni(const QString& address, QString* newerFlag, QString* error);
    // Fetches "printupdate.zip" below the address into the update folder.
    bool CheckZip(const QString& address, QString* error);
    // GET address into filePath; on failure a log record and "address   reason".
    bool DownLoadUptIni(const QString& address, const QString& filePath, QString* error);
    bool DownLoadUptZip(const QString& address, const QString& filePath, QString* error);

    // The client of the downloads, for tests that shorten its limits.
    TUpdateHttpClient& Http() { return m_http; }

signals:
    // After the restart question was answered Yes: the host runs its ExitService and hands
    // over with "B".
    void exitRequested(const QString& updaterArgument);

private:
    bool download(const QString& address, TUpdateHttpClient::Download kind, const QString& filePath,
                  QString* reason);

    QWidget* m_mainWindow = nullptr;
    TUpdateHttpClient m_http;
};
