#pragma once

#include "tests/support/LoopbackHttpServer.h"

#include <QString>

#include <mutex>
#include <string>
#include <vector>

// The business web server on loopback: every plug-in call (a POST to a path ending in
// "/system/executeplugin") is recorded and answered with the body the test set.
class FakeBusinessServer
{
public:
    FakeBusinessServer();

    // "http://127.0.0.1:<port>" followed by path.
    QString base(const QString& path = QString()) const { return m_http.url(path); }
    // The plug-in call address at the server's root.
    QString executePluginUrl() const { return base(QStringLiteral("/system/executeplugin")); }

    // Later calls get this answer; the calls recorded so far are forgotten.
    void answer(const std::string& body, const std::string& contentType = "application/json");
    std::vector<httplib::Request> calls();
    // The latest call; an empty request when there was none.
    httplib::Request lastCall();

private:
    std::mutex m_mutex;
    std::string m_answer = R"({"status":200})";
    std::string m_contentType = "application/json";
    std::vector<httplib::Request> m_calls;
    LoopbackHttpServer m_http; // last: stops before the handler's members go
};
