#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A real Ferrovane started from a temporary copy of the installation folder: its own
// Ferrovane.ini, free port, runtime folder and message-box record; chosen plug-ins beside it.
class HostProcess
{
public:
    // plugins: file names in pluginFolder to copy beside the host.
    HostProcess(const QString& pluginFolder, const QStringList& plugins);
    ~HostProcess();

    bool isValid() const { return m_dir.isValid(); }
    QString folder() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    QString runtimeFolder() const { return m_dir.filePath(QStringLiteral("runtime")); }
    int port() const { return m_port; }

    void writeSettings(const QByteArray& ini);
    // Starts the host; waitForGateway waits until it listens (the start-up timer).
    bool start(bool waitForGateway = true);
    // Runs one more start in this folder and session, as a person would; its exit code or -1.
    int startAgain(int timeoutMs, qint64* elapsedMs = nullptr);
    // Ends the host like its exit command (SIGTERM); its exit code or -1.
    int terminate();
    QProcess& process() { return *m_process; }
    QString messageBoxes() const;

private:
    QProcessEnvironment environment() const;

    QTemporaryDir m_dir;
    int m_port = 0;
    std::unique_ptr<QProcess> m_process;
};
