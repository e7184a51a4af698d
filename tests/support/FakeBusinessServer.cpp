#include "tests/support/FakeBusinessServer.h"

FakeBusinessServer::FakeBusinessServer()
{
    m_http.server().Post(R"(.*/system/executeplugin)",
                         [this](const httplib::Request& req, httplib::Response& res) {
                             std::lock_guard lock(m_mutex);
                             m_calls.push_back(req);
                             res.set_content(m_answer, m_contentType);
                         });
    m_http.start();
}

void FakeBusinessServer::answer(const std::string& body, const std::string& contentType)
{
    std::lock_guard lock(m_mutex);
    m_answer = body;
    m_contentType = contentType;
    m_calls.clear();
}

std::vector<httplib::Request> FakeBusinessServer::calls()
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

httplib::Request FakeBusinessServer::lastCall()
{
    std::lock_guard lock(m_mutex);
    return m_calls.empty() ? httplib::Request() : m_calls.back();
}
