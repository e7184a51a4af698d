#include "tests/support/LoopbackHttpServer.h"

#include <chrono>

LoopbackHttpServer::~LoopbackHttpServer()
{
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
