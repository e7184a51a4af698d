#pragma once

#include "host/gateway/CallWorkers.h"
#include "host/gateway/ConnectionWatch.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

struct MHD_Connection;
struct MHD_Daemon;
struct MHD_Response;

// The limits of the gateway's server; tests shorten them.
struct GatewayLimits
{
    static constexpr int HeaderRecordSize = 64;

    qint64 maxBody = 16 * 1024 * 1024; // form bodies, also after inflating
    int maxServed = 256;               // connections served at once; more get 503
    int maxWaiting = 64;               // connections beyond those that still get the 503
    // Request line and header lines, each header line counting HeaderRecordSize more for the
    // record the server keeps of it; more gets 431.
    int maxHead = 31 * 1024;
    int maxHeaders = 100;     // header lines; more gets 431
    int maxTarget = 8 * 1024; // the request target with its query; more gets 414
    int threads = 0;          // the server's pool, at least 2; 0: one per core
    std::chrono::milliseconds headDeadline{10000}; // from accepting to the end of the head
    std::chrono::milliseconds bodyDeadline{60000}; // from the end of the head
    std::chrono::milliseconds sendDeadline{60000}; // for writing the answer
};

// The gateway's HTTP server on 127.0.0.1: a fixed pool of threads over epoll serves every
// connection, with keep-alive, and limits of its own on heads, bodies, deadlines and
// connections served at once. Requests that may wait long (see SetMayWait) are answered from a
// thread of their own while their connection rests, so the pool never waits on them.
// Requests whose method is not HEAD, GET or POST never reach the handler: they get 200
// without body and without the gateway's headers. Every other answer carries the headers.
class TGatewayServer
{
public:
    using Limits = GatewayLimits;

    struct Request
    {
        QByteArray method;
        QString document; // the path, percent-decoded, without query
        QByteArray contentType;
        QByteArray origin;      // empty when the header is absent
        QByteArray body;        // read only for form-encoded POST requests
        bool keptAlive = false; // not the first request on its connection
    };

    struct Reply
    {
        int status = 200;
        QByteArray contentType;
        QByteArray body;
    };

    // Decides from the head alone; an answer here means the body is never read.
    using Admission = std::function<std::optional<Reply>(const Request& head)>;
    using Handler = std::function<Reply(const Request& request)>;

    static const QByteArray FailureContentType; // "text/html; charset=utf-8"

    TGatewayServer(Admission admission, Handler handler, const Limits& limits = Limits());
    ~TGatewayServer();
    TGatewayServer(const TGatewayServer&) = delete;
    TGatewayServer& operator=(const TGatewayServer&) = delete;

    // Tells, from the head, which requests may wait long; set before Start.
    void SetMayWait(std::function<bool(const Request& head)> mayWait);

    // Listens on 127.0.0.1:port once this returns true; false with the reason otherwise.
    bool Start(int port, QString* error);
    // Ends every connection and waits for their threads.
    void Stop();
    bool IsActive() const { return m_daemon != nullptr; }

    // Connections open right now (for tests and the status of the dock).
    int OpenConnections() const;

    static bool IsFormEncoded(const QByteArray& contentType);

private:
    struct Exchange;
    friend struct ServerCallbacks;

    // Each false when the connection is to be dropped without an answer.
    bool headArrived(MHD_Connection* connection, Exchange& exchange, ConnectionWatch::Entry* entry,
                     const char* url, const char* method);
    bool requestArrived(MHD_Connection* connection, Exchange& exchange,
                        ConnectionWatch::Entry* entry);
    bool resumed(MHD_Connection* connection, Exchange& exchange, ConnectionWatch::Entry* entry);
    // A refusal of the head itself; the connection closes after it.
    std::optional<Reply> checkHead(MHD_Connection* connection, const Exchange& exchange) const;
    Reply handle(const Request& request);
    bool answer(MHD_Connection* connection, Exchange& exchange, const Reply& reply, bool ourHeaders,
                bool close = false);

    Admission m_admission;
    Handler m_handler;
    Limits m_limits;
    std::function<bool(const Request&)> m_mayWait;
    std::unique_ptr<ConnectionWatch> m_watch;
    CallWorkers m_workers;
    // The last large reply as a ready response, answered again while the bytes are the same.
    std::mutex m_lastMutex;
    MHD_Response* m_lastResponse = nullptr;
    QByteArray m_lastBody;
    QByteArray m_lastContentType;
    int m_lastStatus = 0;
    MHD_Daemon* m_daemon = nullptr;
};
