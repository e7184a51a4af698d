#include "framework/TQvrComService.h"

#include "common/BoundedJson.h"
#include "common/IntegerText.h"
#include "common/JsonText.h"
#include "common/TUApp.h"
#include "common/net/HttpClient.h"

#include <QMutex>

#include <atomic>

namespace {

using Json = nlohmann::ordered_json;

const char* const UserAgent = "Ferrovane-ComService/1.0";

HttpLimits defaultLimits()
{
    HttpLimits limits;
    limits.connectTimeout = std::chrono::milliseconds(TQvrComService::ConnectTimeoutMs);
    limits.silenceTimeout = std::chrono::milliseconds(TQvrComService::ResponseTimeoutMs);
    limits.deadline = std::chrono::milliseconds(TQvrComService::DeadlineMs);
    limits.maxBodyBytes = TQvrComService::MaxAnswerBytes;
    return limits;
}

QMutex limitsMutex;
HttpLimits currentLimits = defaultLimits();

std::atomic<ErrorReporter*> errorReporter{nullptr};

// Runs the POST on a client of its own; on failure returns false with the reason.
bool post(const QString& postUrl, const QByteArray& body, const QByteArray& token,
          QByteArray* answer, QString* error)
{
    HttpClient::Options options;
    options.limits = TQvrComService::Limits();
    options.keepCookies = true; // for this one client, that is, this call
    options.userAgent = UserAgent;
    HttpClient client(options);

    // An empty token sends no Authorization header rather than an empty one.
    QList<QByteArray> headers;
    if (!token.isEmpty())
        headers.append("Authorization: " + token);
    headers << "Accept-Charset: utf-8"
            << "Accept-Encoding: 65001"
            << "Accept-Language: zh-CN"
            << "Content-Type: application/json"
            << "Expect:";
    if (client.post(postUrl, headers, body, answer))
        return true;
    *error = client.errorString();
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
    Json parsed;
    QString reason;
    if (!BoundedJson::parse(utf8, &parsed, &reason)) {
        *error = QStringLiteral("服务器应答无法读取：") + reason;
        return false;
    }
    if (!parsed.is_object()) {
        *error = QStringLiteral("服务器应答无法读取：应答不是 JSON 对象");
        return false;
    }
    *answer = std::move(parsed);
    return true;
}

} // namespace

HttpLimits TQvrComService::Limits()
{
    QMutexLocker lock(&limitsMutex);
    return currentLimits;
}

void TQvrComService::SetLimits(const HttpLimits& limits)
{
    QMutexLocker lock(&limitsMutex);
    currentLimits = limits;
}

void TQvrComService::SetErrorReporter(ErrorReporter* reporter)
{
    errorReporter.store(reporter);
}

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
    return JsonText::member(object, name);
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
        const auto parsed = IntegerText::parse(QString::fromStdString(it->get<std::string>()),
                                               IntegerText::TrimSpaces);
        if (parsed)
            *status = *parsed;
        return parsed.has_value();
    }
    return false;
}

nlohmann::ordered_json TQvrComService::ComService(const QString& postUrl, int outTime,
                                                  const nlohmann::ordered_json& params)
{
    return ComService(postUrl, outTime, params, true);
}

nlohmann::ordered_json TQvrComService::ComService(const QString& postUrl, int outTime,
                                                  const nlohmann::ordered_json& params,
                                                  bool showErrorBox)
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
            ErrorReporter* reporter = errorReporter.load();
            if (showErrorBox && reporter && (!StatusOf(answer, &status) || status != StatusOk))
                reporter->reportError(MemberText(answer, "message"));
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
