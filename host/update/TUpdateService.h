#pragma once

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
    explicit TUpdateService(QWidget* mainWindow, QObject* parent = nullptr);

    // The tray entry "检查更新".
    void CheckUpdate();

    // Starts Novalit with "A" or "B" when update/printupdate.zip waits in the program's
    // folder; false otherwise (no package, or the program could not be started).
    static bool StartUpdater(const QString& argument);

signals:
    // After the restart question was answered Yes: the host runs its ExitService and hands
    // over with "B".
    void exitRequested(const QString& updaterArgument);

private:
    QWidget* m_mainWindow = nullptr;
};
