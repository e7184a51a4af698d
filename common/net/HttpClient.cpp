#include "common/net/HttpClient.h"

#include "common/net/AddressClass.h"

#include <QElapsedTimer>
#include <QIODevice>

#include <curl/curl.h>

#include <mutex>

namespace {

struct CurlDeleter
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// curl_global_init is not thread-safe; the first client of the process does it once.
CURL* newCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return curl_easy_init();
}

} // namespace

struct HttpClient::Handle
{
    std::unique_ptr<CURL, CurlDeleter> curl;
    Options options;
    long status = 0;
    Failure failure = Failure::None;
    QString error;
};

// The state of one transfer, shared with libcurl's callbacks.
struct HttpClient::Transfer
{
    QByteArray* body = nullptr;
    QIODevice* sink = nullptr;
    HttpLimits limits;
    qint64 received = 0;
    QElapsedTimer sinceStart;
    QElapsedTimer sinceLastByte;
    curl_off_t lastTotal = -1;
    Failure failure = Failure::None;
    QString sinkError;
    bool publicOnly = false;

    static curl_socket_t openSocket(void* user, curlsocktype, curl_sockaddr* address)
    {
        auto* t = static_cast<Transfer*>(user);
        if (t->publicOnly && !AddressClass::isPublic(&address->addr)) {
            t->failure = Failure::Refused;
            return CURL_SOCKET_BAD;
        }
        return ::socket(address->family, address->socktype, address->protocol);
    }

    static size_t write(char* data, size_t size, size_t count, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        const qint64 n = qint64(size * count);
        if (t->limits.maxBodyBytes > 0 && t->received + n > t->limits.maxBodyBytes) {
            t->failure = Failure::TooLarge;
            return 0; // anything but n ends the transfer
        }
        if (t->sink) {
            if (t->sink->write(data, n) != n) {
                t->failure = Failure::Write;
                t->sinkError = t->sink->errorString();
                return 0;
            }
        } else {
            t->body->append(data, qsizetype(n));
        }
        t->received += n;
        return size_t(n);
    }

    static int progress(void* user, curl_off_t, curl_off_t dlNow, curl_off_t, curl_off_t ulNow)
    {
        auto* t = static_cast<Transfer*>(user);
        const auto deadline = t->limits.deadline.count();
        if (deadline > 0 && t->sinceStart.elapsed() >= deadline) {
            t->failure = Failure::Deadline;
            return 1;
        }
        const curl_off_t total = dlNow + ulNow;
        if (total != t->lastTotal) {
            t->lastTotal = total;
            t->sinceLastByte.restart();
            return 0;
        }
        const auto silence = t->limits.silenceTimeout.count();
        if (silence > 0 && t->sinceLastByte.elapsed() >= silence) {
            t->failure = Failure::Silence;
            return 1;
        }
        return 0;
    }
};

HttpClient::HttpClient(const Options& options) : m_handle(std::make_unique<Handle>())
{
    m_handle->options = options;
    m_handle->curl.reset(newCurl());
    CURL* h = m_handle->curl.get();
    if (!h)
        return;
    // Addresses come from web pages, formats and the settings file: HTTP only, never local
    // files or other schemes, also after a redirect.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, options.followRedirects ? 1L : 0L);
    if (options.followRedirects)
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, options.maxRedirects);
    if (options.keepCookies)
        curl_easy_setopt(h, CURLOPT_COOKIEFILE, ""); // in memory only
    if (!options.useEnvironmentProxy)
        curl_easy_setopt(h, CURLOPT_PROXY, "");
    if (options.http11Only)
        curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    if (!options.userAgent.isEmpty())
        curl_easy_setopt(h, CURLOPT_USERAGENT, options.userAgent.constData());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::write);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
}

HttpClient::~HttpClient() = default;

void HttpClient::setLimits(const HttpLimits& limits)
{
    m_handle->options.limits = limits;
}

const HttpLimits& HttpClient::limits() const
{
    return m_handle->options.limits;
}

long HttpClient::status() const
{
    return m_handle->status;
}

HttpClient::Failure HttpClient::failure() const
{
    return m_handle->failure;
}

QString HttpClient::errorString() const
{
    return m_handle->error;
}

bool HttpClient::get(const QString& url, QByteArray* body)
{
    QByteArray received;
    Transfer transfer;
    transfer.body = &received;
    if (CURL* h = m_handle->curl.get()) {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    }
    if (!perform(url, transfer))
        return false;
    *body = std::move(received);
    return true;
}

bool HttpClient::get(const QString& url, QIODevice* sink)
{
    Transfer transfer;
    transfer.sink = sink;
    if (CURL* h = m_handle->curl.get()) {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    }
    return perform(url, transfer);
}

bool HttpClient::post(const QString& url, const QList<QByteArray>& headers,
                      const QByteArray& content, QByteArray* body)
{
    curl_slist* list = nullptr;
    for (const QByteArray& header : headers)
        list = curl_slist_append(list, header.constData());
    const std::unique_ptr<curl_slist, CurlDeleter> headerList(list);
    QByteArray received;
    Transfer transfer;
    transfer.body = &received;
    CURL* h = m_handle->curl.get();
    if (h) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, content.constData());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(content.size()));
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
    }
    const bool ok = perform(url, transfer);
    if (h) {
        // The list and the content die with this call; the handle must not keep them.
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, nullptr);
    }
    if (ok)
        *body = std::move(received);
    return ok;
}

bool HttpClient::perform(const QString& url, Transfer& transfer)
{
    Handle& state = *m_handle;
    state.status = 0;
    state.failure = Failure::None;
    state.error.clear();
    CURL* h = state.curl.get();
    if (!h) {
        state.failure = Failure::Setup;
        state.error = QStringLiteral("HTTP client could not be created");
        return false;
    }

    const HttpLimits& limits = state.options.limits;
    transfer.limits = limits;
    const QByteArray address = url.toUtf8();
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_URL, address.constData());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    transfer.publicOnly = state.options.publicAddressesOnly;
    if (transfer.publicOnly) {
        curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &Transfer::openSocket);
        curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &transfer);
    }
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(limits.connectTimeout.count()));
    // Also set in libcurl, so the deadline holds while no callback runs.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(limits.deadline.count()));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, long(limits.minBytesPerSecond));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(limits.slowTime.count()));
    // An announced length over the cap is refused before the body comes.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxBodyBytes));

    transfer.sinceStart.start();
    transfer.sinceLastByte.start();
    const CURLcode code = curl_easy_perform(h);
    const qint64 elapsed = transfer.sinceStart.elapsed();
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, nullptr);
    if (transfer.publicOnly) {
        curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, nullptr);
        curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, nullptr);
    }

    if (code == CURLE_OK) {
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &state.status);
        return true;
    }
    Failure failure = transfer.failure;
    if (failure == Failure::None) {
        if (code == CURLE_FILESIZE_EXCEEDED)
            failure = Failure::TooLarge;
        // libcurl's clock starts a moment after ours and may round: a time-out close to the
        // deadline is the deadline.
        else if (code == CURLE_OPERATION_TIMEDOUT && limits.deadline.count() > 0 &&
                 elapsed + 100 >= limits.deadline.count())
            failure = Failure::Deadline;
        else
            failure = Failure::Transport;
    }
    state.failure = failure;
    switch (failure) {
    case Failure::Deadline:
        state.error = QStringLiteral("Transfer not finished within its time limit of %1 ms")
                          .arg(limits.deadline.count());
        break;
    case Failure::Silence:
        state.error = QStringLiteral("Read timed out: no answer within %1 ms")
                          .arg(limits.silenceTimeout.count());
        break;
    case Failure::TooLarge:
        state.error =
            QStringLiteral("Answer larger than the limit of %1 bytes").arg(limits.maxBodyBytes);
        break;
    case Failure::Write:
        state.error = QStringLiteral("Unable to store the answer: %1").arg(transfer.sinkError);
        break;
    case Failure::Refused:
        state.error = QStringLiteral("The address is on this PC or its local network, which is "
                                     "not allowed here");
        break;
    default:
        state.error = QString::fromUtf8(detail[0] ? detail : curl_easy_strerror(code));
        break;
    }
    return false;
}
