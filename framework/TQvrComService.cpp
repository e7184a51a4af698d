#include "framework/TQvrComService.h"

#include "common/TUApp.h"

#include <QElapsedTimer>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

using Json = nlohmann::ordered_json;

struct CurlDeleter
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using CurlHeaders = std::unique_ptr<curl_slist, CurlDeleter>;

const char* const UserAgent = "Ferrovane-ComService/1.0";

// curl_global_init is not thread-safe; the first call of the process does it once.
void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t appendBody(char* data, size_t size, size_t count, void* userData)
{
    static_cast<QByteArray*>(userData)->append(data, qsizetype(size * count));
    return size * count;
}

// libcurl knows only a limit for the whole transfer; the response time-out is a limit on
// silence, as the server may still be sending a long answer.
struct Silence
{
    QElapsedTimer sinceLastByte;
    curl_off_t lastTotal = -1;
    bool timedOut = false;
};

int watchSilence(void* userData, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                 curl_off_t ulNow)
{
    Q_UNUSED(dlTotal);
    Q_UNUSED(ulTotal);
    auto* silence = static_cast<Silence*>(userData);
    const curl_off_t total = dlNow + ulNow;
    if (total != silence->lastTotal) {
        silence->lastTotal = total;
        silence->sinceLastByte.restart();
        return 0;
    }
    if (silence->sinceLastByte.elapsed() >= TQvrComService::ResponseTimeoutMs) {
        silence->timedOut = true;
        return 1;
    }
    return 0;
}

// Runs the POST; on failure returns false with the reason.
bool post(const QString& postUrl, const QByteArray& body, const QByteArray& token,
          QByteArray* answer, QString* error)
{
    initCurlOnce();
    CurlHandle curl(curl_easy_init());
    if (!curl) {
        *error = QStringLiteral("HTTP 客户端无法创建");
        return false;
    }
    CURL* h = curl.get();

    // An empty token sends no Authorization header rather than an empty one.
    curl_slist* list = nullptr;
    if (!token.isEmpty())
        list = curl_slist_append(list, ("Authorization: " + token).constData());
    for (const char* header :
         {"Accept-Charset: utf-8", "Accept-Encoding: 65001", "Accept-Language: zh-CN",
          "Content-Type: application/json", "Expect:"}) {
        list = curl_slist_append(list, header);
    }
    CurlHeaders headers(list);

    const QByteArray url = postUrl.toUtf8();
    Silence silence;
    char curlError[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    // The address comes from a web page: it must not reach local files or other schemes.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Like the business application's own client: no proxy from the environment.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, curlError);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_USERAGENT, UserAgent);
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, ""); // cookies kept in memory for this client
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, TQvrComService::ConnectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, answer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, watchSilence);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &silence);

    silence.sinceLastByte.start();
    const CURLcode code = curl_easy_perform(h);
    if (code == CURLE_OK)
        return true;
    if (silence.timedOut) {
        *error = QStringLiteral("Read timed out: no answer within %1 ms")
                     .arg(TQvrComService::ResponseTimeoutMs);
    } else {
        *error = QString::fromUtf8(curlError[0] ? curlError : curl_easy_strerror(code));
    }
    return false;
}

// The answer is UTF-8 whatever it declares; invalid bytes become U+FFFD instead of
// failing the parse.
bool parseAnswer(const QByteArray& bytes, Json* answer, QString* error)
{
    if (bytes.trimmed().isEmpty()) {
        *error = QStringLiteral("服务器应答无法读取：应答为空");
        return false;
    }
    const QByteArray utf8 = QString::fromUtf8(bytes).toUtf8();
    Json parsed = Json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        *error = QStringLiteral("服务器应答无法读取：应答不是 JSON 对象");
        return false;
    }
    *answer = std::move(parsed);
    return true;
}

} // namespace

QByteArray TQvrComService::RequestBody(const nlohmann::ordered_json& params)
{
    const std::string text = params.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray::fromStdString(text);
}

QByteArray TQvrComService::RequestBodyForLog(const nlohmann::ordered_json& params)
{
    if (!params.is_object() || !params.contains("token"))
        return RequestBody(params);
    Json blanked = params;
    blanked["token"] = "";
    return RequestBody(blanked);
}

QString TQvrComService::MemberText(const nlohmann::ordered_json& object, const char* name)
{
    if (!object.is_object())
        return QString();
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return QString();
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump(-1, ' ', false, Json::error_handler_t::replace));
}

bool TQvrComService::StatusOf(const nlohmann::ordered_json& answer, qint64* status)
{
    const auto it = answer.find("status");
    if (it == answer.end())
        return false;
    if (it->is_number_integer()) {
        *status = it->get<qint64>();
        return true;
    }
    if (it->is_number_float()) {
        *status = qRound64(it->get<double>());
        return true;
    }
    if (it->is_string()) {
        bool ok = false;
        *status = QString::fromStdString(it->get<std::string>()).trimmed().toLongLong(&ok);
        return ok;
    }
    return false;
}

nlohmann::ordered_json TQvrComService::ComService(const QString& postUrl, int outTime,
                                                  const nlohmann::ordered_json& params)
{
    Q_UNUSED(outTime);
    Json result = Json::object();
    result["status"] = StatusFailed;

    QByteArray body;
    QString failure;
    try {
        body = RequestBody(params);
        QByteArray answerBytes;
        const QByteArray token = MemberText(params, "token").toUtf8();
        Json answer;
        if (post(postUrl, body, token, &answerBytes, &failure) &&
            parseAnswer(answerBytes, &answer, &failure)) {
            qint64 status = 0;
            if (!StatusOf(answer, &status) || status != StatusOk)
                UApp.ErrorMsgBox(MemberText(answer, "message"));
            return answer;
        }
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }

    result["status"] = StatusFailed;
    result["message"] = failure.toStdString();
    UApp.WriteLocalErrLog(QStringLiteral("Plugin通讯"),
                          QStringLiteral("postUrl:") + postUrl + QStringLiteral("  requestParam:") +
                              QString::fromUtf8(RequestBodyForLog(params)) +
                              QStringLiteral("  错误信息:") + failure);
    return result;
}
