#include "tests/support/HostProcess.h"

#include "tests/support/HttpProbe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

HostProcess::HostProcess(const QString& pluginFolder, const QStringList& plugins)
{
    if (!m_dir.isValid())
        return;
    const QString dist = QStringLiteral(FERROVANE_DIST_DIR "/");
    QFile::copy(dist + QStringLiteral("Ferrovane"), m_dir.filePath(QStringLiteral("Ferrovane")));
    QFile::copy(dist + QStringLiteral("index.html"), m_dir.filePath(QStringLiteral("index.html")));
    for (const QString& plugin : plugins)
        QFile::copy(pluginFolder + QLatin1Char('/') + plugin, m_dir.filePath(plugin));
    QDir(m_dir.path()).mkdir(QStringLiteral("runtime"));
    QFile::setPermissions(runtimeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir(m_dir.path()).mkdir(QStringLiteral("config"));
    m_port = HttpProbe::FreePort();
    writeSettings("[LocalServer]\r\nPrintPort=" + QByteArray::number(m_port) + "\r\n");
}

HostProcess::~HostProcess()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

void HostProcess::writeSettings(const QByteArray& ini)
{
    QFile file(m_dir.filePath(QStringLiteral("Ferrovane.ini")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(ini);
}

QProcessEnvironment HostProcess::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("FERROVANE_TEST_MSGBOX"),
               m_dir.filePath(QStringLiteral("boxes.txt")));
    return env;
}

bool HostProcess::start(bool waitForGateway)
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(environment());
    m_process->setWorkingDirectory(m_dir.path());
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    m_process->start(m_dir.filePath(QStringLiteral("Ferrovane")), {});
    if (!m_process->waitForStarted(10000))
        return false;
    return !waitForGateway || HttpProbe::WaitForListener(m_port, 20000);
}

int HostProcess::startAgain(int timeoutMs, qint64* elapsedMs)
{
    QProcess second;
    second.setProcessEnvironment(environment());
    second.setWorkingDirectory(m_dir.path());
    QElapsedTimer timer;
    timer.start();
    second.start(m_dir.filePath(QStringLiteral("Ferrovane")), {});
    if (!second.waitForFinished(timeoutMs)) {
        second.kill();
        second.waitForFinished(5000);
        return -1;
    }
    if (elapsedMs)
        *elapsedMs = timer.elapsed();
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

int HostProcess::terminate()
{
    if (!m_process)
        return -1;
    m_process->terminate();
    if (!m_process->waitForFinished(15000))
        return -1;
    return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
}

QString HostProcess::messageBoxes() const
{
    QFile file(m_dir.filePath(QStringLiteral("boxes.txt")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
