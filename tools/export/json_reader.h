// A small reader of JSON text, enough for the exporter's own reports:
// objects, arrays, strings, numbers (kept as their text, so that byte
// counts stay exact), true, false and null.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvera::exporter {

struct JsonValue {
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    std::string text;  // a string's contents, a number's text
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;

    // The member named `key` of an object; null when there is none.
    const JsonValue* find(std::string_view key) const;
    // A member's string, or "" when it is missing or no string.
    std::string string(std::string_view key) const;
};

// Nothing when the text is not one complete JSON value.
std::optional<JsonValue> parseJson(std::string_view text);

}  // namespace halvera::exporter
