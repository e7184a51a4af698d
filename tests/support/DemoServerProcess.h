#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The demo business server (tools/demoserver) as a process on a free loopback port; the
// process ends with the object.
class DemoServerProcess
{
public:
    // Starts program with "--port 0" followed by args and waits until it announces its
    // address; port() stays 0 when it does not within five seconds of silence.
    DemoServerProcess(const QString& program, const QStringList& args);
    ~DemoServerProcess();
    DemoServerProcess(const DemoServerProcess&) = delete;
    DemoServerProcess& operator=(const DemoServerProcess&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>".
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    int m_port = 0;
};
