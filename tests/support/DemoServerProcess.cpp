#include "tests/support/DemoServerProcess.h"

#include <QRegularExpression>

DemoServerProcess::DemoServerProcess(const QString& program, const QStringList& args)
{
    m_process.start(program, QStringList{QStringLiteral("--port"), QStringLiteral("0")} + args);
    m_process.waitForStarted();
    static const QRegularExpression listening(
        QStringLiteral("listening on http://127.0.0.1:(\\d+)"));
    QString announced;
    while (m_port == 0 && m_process.waitForReadyRead(5000)) {
        announced += QString::fromUtf8(m_process.readAllStandardOutput());
        const auto match = listening.match(announced);
        if (match.hasMatch())
            m_port = match.captured(1).toInt();
    }
}

DemoServerProcess::~DemoServerProcess()
{
    m_process.terminate();
    m_process.waitForFinished(5000);
}
