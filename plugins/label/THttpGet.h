#pragma once

#include <QByteArray>
#include <QString>

// One plain HTTP GET into memory for the picture functions of the label formats: no
// headers of our own, redirects not followed, and a time limit and a size cap so a dead or
// hostile address cannot hold the label (and the host's main thread) for long.
class THttpGet
{
public:
    static constexpr long ConnectTimeoutMs = 3000;
    static constexpr long TotalTimeoutMs = 10000;
    static constexpr qint64 MaxBodyBytes = 16 * 1024 * 1024;

    // The body of a 2xx answer; false with a reason for transport failures, redirects, HTTP
    // error statuses and answers over the cap. Only http and https addresses are fetched.
    // With publicOnly, only public addresses are connected to (the address really used).
    static bool Get(const QString& url, QByteArray* body, QString* error, bool publicOnly = false);
};
