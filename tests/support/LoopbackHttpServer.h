#pragma once

#include <QString>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

// An HTTP server on 127.0.0.1 at a free port, served from its own thread. Routes go on
// server() before start(); the destructor stops the server and waits for its thread.
class LoopbackHttpServer
{
public:
    LoopbackHttpServer() = default;
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    httplib::Server& server() { return m_server; }
    // Binds and serves; returns once the server listens, false when no port could be bound.
    bool start();
    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by path.
    QString url(const QString& path = QString()) const;

    // Routes for hostile servers, on GET and POST of path. A stream sends size bytes of
    // spaces as fast as the client takes them, its length announced or chunked; a trickle
    // sends one space per interval until the client goes. Neither holds its body in memory.
    void serveStream(const std::string& path, qint64 size, bool announceLength);
    void serveTrickle(const std::string& path, std::chrono::milliseconds interval);
    // Bytes the stream and trickle routes handed to the socket so far.
    qint64 bytesSent() const { return m_sent.load(); }

private:
    void route(const std::string& path, const httplib::Server::Handler& handler);
    bool pause(std::chrono::milliseconds interval) const;

    std::atomic<bool> m_stopping{false};
    std::atomic<qint64> m_sent{0};
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};
