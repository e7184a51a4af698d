#include "host/update/TUpdateHttpClient.h"

#include "common/net/HttpClient.h"

namespace {

HttpClient::Options clientOptions()
{
    HttpClient::Options options;
    options.followRedirects = true;
    options.maxRedirects = 15;
    options.keepCookies = true;
    options.useEnvironmentProxy = true;
    return options;
}

} // namespace

TUpdateHttpClient::TUpdateHttpClient()
    : m_listLimits(DefaultLimits(Download::List)), m_packageLimits(DefaultLimits(Download::Package))
{
}

TUpdateHttpClient::~TUpdateHttpClient() = default;

HttpLimits TUpdateHttpClient::DefaultLimits(Download kind)
{
    using std::chrono::milliseconds;
    HttpLimits limits;
    limits.connectTimeout = milliseconds(ConnectTimeoutMs);
    // A response time-out: fail when nothing arrives for that long.
    limits.silenceTimeout = milliseconds(ResponseTimeoutMs);
    if (kind == Download::List) {
        limits.deadline = milliseconds(ListDeadlineMs);
        limits.maxBodyBytes = MaxListBytes;
    } else {
        limits.minBytesPerSecond = MinPackageBytesPerSecond;
        limits.slowTime = std::chrono::seconds(ResponseTimeoutMs / 1000);
        limits.maxBodyBytes = MaxPackageBytes;
    }
    return limits;
}

void TUpdateHttpClient::SetLimits(Download kind, const HttpLimits& limits)
{
    (kind == Download::List ? m_listLimits : m_packageLimits) = limits;
}

bool TUpdateHttpClient::Get(const QString& url, Download kind, QIODevice* target, QString* error)
{
    // Made at the first check: the transfer library and its TLS set-up cost megabytes of
    // memory an idle dock never needs.
    if (!m_client)
        m_client = std::make_unique<HttpClient>(clientOptions());
    m_client->setLimits(kind == Download::List ? m_listLimits : m_packageLimits);
    if (m_client->get(url, target))
        return true;
    *error = m_client->errorString();
    return false;
}
