#pragma once

#include "common/net/HttpLimits.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class QIODevice;

// Synchronous HTTP over libcurl for the dock's outside calls (business server, pictures,
// updates). Each caller sets its own rules in Options; every transfer is held to the limits
// and fails with a reason when one is hit. A client keeps its connection and cookies between
// transfers; the calling thread waits.
class HttpClient
{
public:
    enum class Failure
    {
        None,
        Setup,
        Transport,
        Deadline,
        Silence,
        TooLarge,
        Write,
        Refused
    };

    struct Options
    {
        HttpLimits limits;
        bool followRedirects = false;
        long maxRedirects = 0;
        // Cookies the server sets are sent back for the client's life.
        bool keepCookies = false;
        // Proxies from the environment (http_proxy ...) are ignored unless asked for.
        bool useEnvironmentProxy = false;
        bool http11Only = false;
        QByteArray userAgent;
        // Connect only to public addresses (AddressClass), checked on the address really
        // connected to, so a name that resolves to this PC or the local network is refused.
        bool publicAddressesOnly = false;
    };

    explicit HttpClient(const Options& options);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void setLimits(const HttpLimits& limits);
    const HttpLimits& limits() const;

    // The body goes to body (or is written to sink as it arrives). True when the exchange
    // completed, whatever the status code; false with failure() and errorString() set.
    bool get(const QString& url, QByteArray* body);
    bool get(const QString& url, QIODevice* sink);
    bool post(const QString& url, const QList<QByteArray>& headers, const QByteArray& content,
              QByteArray* body);

    // The status code of the last completed exchange.
    long status() const;
    Failure failure() const;
    QString errorString() const;

private:
    struct Transfer;
    bool perform(const QString& url, Transfer& transfer);

    struct Handle;
    std::unique_ptr<Handle> m_handle;
};
