#pragma once

#include "common/net/HttpLimits.h"

#include <QString>

#include <memory>

class HttpClient;
class QIODevice;

// The update check's one HTTP client: plain GETs that follow redirects and keep the cookies
// they were given for the client's life. The calling thread waits. The version list has a
// deadline; the package may take long while it keeps moving. Both have a size cap.
class TUpdateHttpClient
{
public:
    enum class Download
    {
        List,
        Package
    };

    static constexpr long ConnectTimeoutMs = 60000;
    static constexpr long ResponseTimeoutMs = 60000;
    static constexpr long ListDeadlineMs = 60000;
    static constexpr qint64 MaxListBytes = 16 * 1024 * 1024;
    static constexpr qint64 MaxPackageBytes = 512 * 1024 * 1024;
    // Slower than this on average for ResponseTimeoutMs fails the package download.
    static constexpr qint64 MinPackageBytesPerSecond = 1024;

    TUpdateHttpClient();
    ~TUpdateHttpClient();
    TUpdateHttpClient(const TUpdateHttpClient&) = delete;
    TUpdateHttpClient& operator=(const TUpdateHttpClient&) = delete;

    static HttpLimits DefaultLimits(Download kind);
    // Tests shorten and shrink them.
    void SetLimits(Download kind, const HttpLimits& limits);

    // Writes the body to target as it arrives, whatever the status code; false only when
    // connecting, sending or receiving failed or a limit was hit, with the reason in error.
    bool Get(const QString& url, Download kind, QIODevice* target, QString* error);

private:
    std::unique_ptr<HttpClient> m_client; // made at the first Get; cookies live from then on
    HttpLimits m_listLimits;
    HttpLimits m_packageLimits;
};
