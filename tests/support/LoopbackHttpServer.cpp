#include "tests/support/LoopbackHttpServer.h"

#include <algorithm>
#include <chrono>
#include <memory>

LoopbackHttpServer::~LoopbackHttpServer()
{
    m_stopping = true;
    m_server.stop();
    if (m_thread.joinable())
        m_thread.join();
}

bool LoopbackHttpServer::start()
{
    m_port = m_server.bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        return false;
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // stop() only reaches a server that already listens; an early stop would hang the join.
    while (!m_server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

QString LoopbackHttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port) + path;
}

void LoopbackHttpServer::route(const std::string& path, const httplib::Server::Handler& handler)
{
    m_server.Get(path, handler);
    m_server.Post(path, handler);
}

bool LoopbackHttpServer::pause(std::chrono::milliseconds interval) const
{
    const auto until = std::chrono::steady_clock::now() + interval;
    while (std::chrono::steady_clock::now() < until) {
        if (m_stopping)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return !m_stopping;
}

void LoopbackHttpServer::serveStream(const std::string& path, qint64 size, bool announceLength)
{
    route(path, [this, size, announceLength](const httplib::Request&, httplib::Response& res) {
        auto piece = std::make_shared<std::string>(64 * 1024, ' ');
        // A provider with a length ends by itself; a chunked one must say so.
        auto send = [this, size, piece, announceLength](size_t offset, httplib::DataSink& sink) {
            const size_t n = std::min(piece->size(), size_t(size) - offset);
            if (m_stopping || !sink.write(piece->data(), n))
                return false;
            m_sent += qint64(n);
            if (!announceLength && offset + n >= size_t(size))
                sink.done();
            return true;
        };
        if (announceLength) {
            res.set_content_provider(size_t(size), "application/json",
                                     [send](size_t offset, size_t, httplib::DataSink& sink) {
                                         return send(offset, sink);
                                     });
        } else {
            res.set_chunked_content_provider("application/json", send);
        }
    });
}

void LoopbackHttpServer::serveTrickle(const std::string& path, std::chrono::milliseconds interval)
{
    route(path, [this, interval](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/json",
                                         [this, interval](size_t, httplib::DataSink& sink) {
                                             if (!pause(interval) || !sink.write(" ", 1))
                                                 return false;
                                             ++m_sent;
                                             return true;
                                         });
    });
}
