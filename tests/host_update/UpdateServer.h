#pragma once

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>

class LoopbackHttpServer;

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

    int port() const;
    QString base() const; // "http://127.0.0.1:<port>/"

    void publish(const QString& path, const Answer& answer);
    QStringList requests() const; // paths in the order asked

private:
    mutable QMutex m_mutex;
    QMap<QString, Answer> m_answers;
    QStringList m_requests;
    std::unique_ptr<LoopbackHttpServer> m_http; // last: stops before the handler's members go
};
