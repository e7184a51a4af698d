#pragma once

#include "common/ErrorReporter.h"
#include "common/net/HttpLimits.h"

#include <QString>

#include <nlohmann/json.hpp>

// Posts a JSON request to the business web server and returns its JSON answer. Every
// failure of the exchange comes back as an answer of the same shape ("status" 5000 and
// the failure text in "message") plus one record in the local error log, so callers
// tell success from failure by "status" alone.
class TQvrComService
{
public:
    // The answer's "status" 200 means success.
    static constexpr int StatusOk = 200;
    // "status" of the answer the service builds itself when the exchange failed.
    static constexpr int StatusFailed = 5000;
    // Fixed time limits; the outTime argument of ComService does not change them. The
    // response time-out is a limit on silence; the deadline holds for the whole exchange, so a
    // server that trickles cannot hold the plug-in queue.
    static constexpr long ConnectTimeoutMs = 3000;
    static constexpr long ResponseTimeoutMs = 10000;
    static constexpr long DeadlineMs = 30000;
    static constexpr qint64 MaxAnswerBytes = 16 * 1024 * 1024;

    // The limits above; tests shorten them to see a deadline within seconds.
    static HttpLimits Limits();
    static void SetLimits(const HttpLimits& limits);

    // Where the message of a refusing answer goes; the host and the plug-in wire it to an
    // error box. Without one (nullptr, the default) such a message is only returned.
    static void SetErrorReporter(ErrorReporter* reporter);

    // One synchronous POST of params to postUrl on a client of its own. The message of an
    // answer whose "status" is not 200 goes to the error reporter, and the answer is
    // returned as sent. outTime is kept for the callers' sake and ignored.
    static nlohmann::ordered_json ComService(const QString& postUrl, int outTime,
                                             const nlohmann::ordered_json& params);
    // The same for a caller that tells the user itself, in one box with its own choices:
    // with showErrorBox false a refusing answer is not reported.
    static nlohmann::ordered_json ComService(const QString& postUrl, int outTime,
                                             const nlohmann::ordered_json& params,
                                             bool showErrorBox);

    // The request body as sent: compact UTF-8 JSON.
    static QByteArray RequestBody(const nlohmann::ordered_json& params);
    // The request body with the value of the top-level "token" member blanked, for logs.
    static QByteArray RequestBodyForLog(const nlohmann::ordered_json& params);
    // A member read as text: a string gives its content, a number or boolean its JSON
    // spelling, a missing member or null the empty text.
    static QString MemberText(const nlohmann::ordered_json& object, const char* name);
    // "status" as an integer (a number or a text holding one); false when it is neither.
    static bool StatusOf(const nlohmann::ordered_json& answer, qint64* status);
};
