#include "plugins/label/THttpGet.h"

#include "common/net/HttpClient.h"

bool THttpGet::Get(const QString& url, QByteArray* body, QString* error, bool publicOnly)
{
    HttpClient::Options options;
    options.publicAddressesOnly = publicOnly;
    options.http11Only = true;
    options.limits.connectTimeout = std::chrono::milliseconds(ConnectTimeoutMs);
    options.limits.deadline = std::chrono::milliseconds(TotalTimeoutMs);
    options.limits.maxBodyBytes = MaxBodyBytes;
    HttpClient client(options);
    QByteArray received;
    if (!client.get(url, &received)) {
        *error = client.errorString();
        return false;
    }
    if (client.status() < 200 || client.status() > 299) {
        *error = QStringLiteral("HTTP status %1").arg(client.status());
        return false;
    }
    *body = std::move(received);
    return true;
}
