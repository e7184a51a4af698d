#include "host/update/TUpdateHttpClient.h"

#include <curl/curl.h>

#include <mutex>

struct TUpdateHttpClient::Handle
{
    struct Cleanup
    {
        void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
    };
    std::unique_ptr<CURL, Cleanup> curl;
};

namespace {

size_t appendBody(char* data, size_t size, size_t count, void* target)
{
    static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

CURL* newHandle()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return curl_easy_init();
}

} // namespace

TUpdateHttpClient::TUpdateHttpClient() : m_handle(std::make_unique<Handle>())
{
    m_handle->curl.reset(newHandle());
    if (CURL* curl = m_handle->curl.get()) {
        curl_easy_setopt(curl, CURLOPT_COOKIEFILE, ""); // cookies live in memory
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 15L);
        // The address comes from the settings file, which web pages can set: only HTTP.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, ConnectTimeoutMs);
        // A response time-out: fail when nothing arrives for that long, however long the
        // whole download takes.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, ResponseTimeoutMs / 1000);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &appendBody);
    }
}

TUpdateHttpClient::~TUpdateHttpClient() = default;

bool TUpdateHttpClient::Get(const QString& url, QByteArray* body, QString* error)
{
    CURL* curl = m_handle->curl.get();
    if (!curl) {
        *error = QStringLiteral("无法创建 HTTP 客户端");
        return false;
    }
    QByteArray received;
    char detail[CURL_ERROR_SIZE] = {};
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    if (code != CURLE_OK) {
        *error = QString::fromUtf8(detail[0] ? detail : curl_easy_strerror(code));
        return false;
    }
    *body = received;
    return true;
}
