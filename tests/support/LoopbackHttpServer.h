#pragma once

#include <QString>

#include <httplib.h>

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

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};
