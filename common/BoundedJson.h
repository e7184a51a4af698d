#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

// JSON from outside (requests, server answers) parsed with a bound on nesting, so nothing
// that later walks the value (dump, copy, binding) recurses deeper than MaxDepth. Every place
// that parses outside JSON goes through here.
class BoundedJson
{
public:
    static constexpr int MaxDepth = 512;

    // False with a reason for text that is no JSON or nests deeper than MaxDepth. lenient
    // accepts comments.
    template <class Json>
    static bool parse(const char* begin, const char* end, Json* value, QString* error,
                      bool lenient = false)
    {
        struct TooDeep
        {
        };
        const typename Json::parser_callback_t limitDepth =
            [](int depth, typename Json::parse_event_t event, Json&) {
                // depth counts the containers around the one that starts: 0 at the top.
                if ((event == Json::parse_event_t::object_start ||
                     event == Json::parse_event_t::array_start) &&
                    depth >= MaxDepth)
                    throw TooDeep();
                return true;
            };
        try {
            Json parsed = Json::parse(begin, end, limitDepth, false, lenient);
            if (parsed.is_discarded())
                return fail(error, QStringLiteral("不是有效的 JSON 文本"));
            *value = std::move(parsed);
            return true;
        } catch (const TooDeep&) {
            return fail(error, QStringLiteral("JSON 嵌套超过 %1 层").arg(MaxDepth));
        }
    }

    template <class Json>
    static bool parse(const QByteArray& utf8, Json* value, QString* error, bool lenient = false)
    {
        return parse(utf8.constData(), utf8.constData() + utf8.size(), value, error, lenient);
    }

private:
    static bool fail(QString* error, const QString& reason)
    {
        if (error)
            *error = reason;
        return false;
    }
};
