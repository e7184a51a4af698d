#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <string_view>

// Reads JSON as plug-ins write it, leniently: besides standard JSON, member names without
// quotes, strings in single quotes and comments are accepted. Nesting is bounded, so a
// hostile text can neither exhaust the stack here nor later when the value is written out.
class LenientJson
{
public:
    static constexpr int MaxDepth = 512;

    // The value, or a discarded value with the reason in error.
    static nlohmann::ordered_json Parse(std::string_view text, QString* error,
                                        int maxDepth = MaxDepth);
};
