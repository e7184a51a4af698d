#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// JSON values read as text, the way requests and server answers are meant: a string gives
// its content, a number, boolean, array or object its compact JSON spelling, null (or a
// missing member) the empty text. Invalid UTF-8 inside strings is replaced, never thrown.
class JsonText
{
public:
    template <class Json> static QString of(const Json& value)
    {
        if (value.is_null() || value.is_discarded())
            return QString();
        if (value.is_string())
            return QString::fromStdString(value.template get<std::string>());
        return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
    }

    // The member's text; empty when object is no object or has no such member.
    template <class Json> static QString member(const Json& object, const char* name)
    {
        if (!object.is_object())
            return QString();
        const auto it = object.find(name);
        return it == object.end() ? QString() : of(*it);
    }
};
