#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}
class TMyThread;

// The gateway: an HTTP server on 127.0.0.1 that routes form-encoded requests to plug-ins
// through the call carrier, serves the start page and the policy files. One thread per
// connection, one request per connection.
class THttpGateway
{
public:
    // What the handler answers for one request.
    struct Answer
    {
        int status = 200;
        std::string contentType;
        std::string body;
    };

    static const QString StartPageName; // "index.html", in the program's folder
    static const QString IllegalParams; // "传入参数非法"
    static const QString LblPrintAnswer;

    explicit THttpGateway(TMyThread& carrier);
    ~THttpGateway();

    THttpGateway(const THttpGateway&) = delete;
    THttpGateway& operator=(const THttpGateway&) = delete;

    // Listens on 127.0.0.1:port; false with the reason when the port cannot be bound.
    bool Start(int port, QString* error);
    // Stops listening and waits for the connection threads; workers waiting for a plug-in
    // call are released first (see TMyThread::Cancel).
    void Stop();
    bool IsActive() const { return m_server != nullptr; }
    int Port() const { return m_port; }

    // The route table for one HEAD, GET or POST request. document is the decoded path
    // without query; contentType the request's header; body its raw bytes. Failures become
    // status 500 with their message.
    Answer Handle(const QString& document, const QByteArray& contentType, const QByteArray& body);

private:
    Answer route(const QString& document, const QByteArray& contentType, const QByteArray& body);

    TMyThread& m_carrier;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_listener;
    int m_port = 0;
};
