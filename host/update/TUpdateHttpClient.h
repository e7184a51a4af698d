#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// The update check's one HTTP client (libcurl): plain GETs that follow redirects and keep
// the cookies they were given for the client's life. The calling thread waits.
class TUpdateHttpClient
{
public:
    static constexpr long ConnectTimeoutMs = 60000;
    static constexpr long ResponseTimeoutMs = 60000;

    TUpdateHttpClient();
    ~TUpdateHttpClient();
    TUpdateHttpClient(const TUpdateHttpClient&) = delete;
    TUpdateHttpClient& operator=(const TUpdateHttpClient&) = delete;

    // The body whatever the status code; false only when connecting, sending or receiving
    // failed, with the reason in error.
    bool Get(const QString& url, QByteArray* body, QString* error);

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
};
