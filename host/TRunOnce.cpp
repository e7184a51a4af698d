#include "host/TRunOnce.h"

#include "host/TSingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <memory>

const QString TRunOnce::SlotName = QStringLiteral("{CAF49BBB-AF40-4FDE-8757-51D5AEB5CCCF}");

namespace {
constexpr char RestoreRequest[] = "restore\n";
}

TRunOnce::TRunOnce(QObject* parent) : QObject(parent) {}

TRunOnce::~TRunOnce() = default;

QString TRunOnce::slotPath() const
{
    return TSingleInstance::RuntimeFolder() + QLatin1Char('/') + SlotName;
}

bool TRunOnce::RunOnceCheck(std::function<void()> restoreWindow)
{
    const QString path = slotPath();
    {
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(500)) {
            probe.write(RestoreRequest);
            probe.waitForBytesWritten(500);
            probe.disconnectFromServer();
            return true;
        }
    }
    // Nobody answers: a leftover socket of an ended instance may still lie there.
    QLocalServer::removeServer(path);
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path))
        return false;
    server->setParent(this);
    m_server = server.release();
    m_restore = std::move(restoreWindow);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().startsWith("restore") && m_restore)
                    m_restore();
                socket->disconnectFromServer();
            });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    return false;
}
