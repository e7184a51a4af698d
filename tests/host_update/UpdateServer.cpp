#include "tests/host_update/UpdateServer.h"

#include <httplib.h>

const QByteArray UpdateServer::NotFoundPage = QByteArrayLiteral(
    "<html><head><title>404 Not Found</title></head><body>Not Found</body></html>");

UpdateServer::UpdateServer() : m_server(std::make_unique<httplib::Server>())
{
    m_server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        Answer answer{404, NotFoundPage, {}, {}, {}};
        {
            QMutexLocker lock(&m_mutex);
            m_requests.append(QString::fromStdString(request.path));
            answer = m_answers.value(QString::fromStdString(request.path), answer);
        }
        if (!answer.requireCookie.isEmpty() &&
            !QByteArray::fromStdString(request.get_header_value("Cookie"))
                 .contains(answer.requireCookie)) {
            response.status = 403;
            response.set_content("no session", "text/plain");
            return;
        }
        if (!answer.setCookie.isEmpty())
            response.set_header("Set-Cookie", answer.setCookie.toStdString());
        if (!answer.redirectTo.isEmpty()) {
            response.set_redirect(answer.redirectTo.toStdString());
            return;
        }
        response.status = answer.status;
        response.set_content(answer.body.toStdString(), "application/octet-stream");
    });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        return;
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() only reaches a server that already listens.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

UpdateServer::~UpdateServer()
{
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

QString UpdateServer::base() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_port);
}

void UpdateServer::publish(const QString& path, const Answer& answer)
{
    QMutexLocker lock(&m_mutex);
    m_answers.insert(path, answer);
}

QStringList UpdateServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}
