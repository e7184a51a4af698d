#include "tests/host_update/UpdateServer.h"

#include "tests/support/LoopbackHttpServer.h"

const QByteArray UpdateServer::NotFoundPage = QByteArrayLiteral(
    "<html><head><title>404 Not Found</title></head><body>Not Found</body></html>");

UpdateServer::UpdateServer() : m_http(std::make_unique<LoopbackHttpServer>())
{
    m_http->server().Get(
        ".*", [this](const httplib::Request& request, httplib::Response& response) {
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
    m_http->start();
}

UpdateServer::~UpdateServer() = default;

int UpdateServer::port() const
{
    return m_http->port();
}

QString UpdateServer::base() const
{
    return m_http->url(QStringLiteral("/"));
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
