#pragma once

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>
#include <thread>

namespace httplib {
class Server;
}

// A business server on loopback that publishes update files: each path answers with a
// fixed status and body, may redirect, set a cookie or insist on one. Unknown paths get a
// 404 page, as real servers do.
class UpdateServer
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        QByteArray redirectTo;    // a Location for a 302 instead of the body
        QByteArray setCookie;     // a Set-Cookie header
        QByteArray requireCookie; // without this cookie: 403
    };
    static const QByteArray NotFoundPage;

    UpdateServer();
    ~UpdateServer();
    UpdateServer(const UpdateServer&) = delete;
    UpdateServer& operator=(const UpdateServer&) = delete;

    int port() const { return m_port; }
    QString base() const; // "http://127.0.0.1:<port>/"

    void publish(const QString& path, const Answer& answer);
    QStringList requests() const; // paths in the order asked

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = -1;
    mutable QMutex m_mutex;
    QMap<QString, Answer> m_answers;
    QStringList m_requests;
};
