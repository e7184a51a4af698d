#include "plugins/label/THttpGet.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

struct CurlDeleter
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

size_t appendBody(char* data, size_t size, size_t count, void* userData)
{
    static_cast<QByteArray*>(userData)->append(data, qsizetype(size * count));
    return size * count;
}

} // namespace

bool THttpGet::Get(const QString& url, QByteArray* body, QString* error)
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        *error = QStringLiteral("HTTP client could not be created");
        return false;
    }
    CURL* h = curl.get();
    const QByteArray address = url.toUtf8();
    char curlError[CURL_ERROR_SIZE] = {};
    QByteArray received;
    curl_easy_setopt(h, CURLOPT_URL, address.constData());
    // Addresses come from label formats and request data: no local files or other schemes.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, ConnectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, TotalTimeoutMs);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, curlError);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &received);

    const CURLcode code = curl_easy_perform(h);
    if (code != CURLE_OK) {
        *error = QString::fromUtf8(curlError[0] ? curlError : curl_easy_strerror(code));
        return false;
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        *error = QStringLiteral("HTTP status %1").arg(status);
        return false;
    }
    *body = received;
    return true;
}
