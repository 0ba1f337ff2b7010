// JSON text for the console program's --format json. Strings come from the
// registry and may hold anything UTF-16 can: control characters, quotes,
// backslashes and lone surrogates all come out as valid JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A JSON string literal (with its quotes) in UTF-8: ", \ and control
// characters escaped, U+2028/U+2029 escaped too, and a lone surrogate written
// as \uXXXX so that the name survives exactly for a reader that accepts it.
std::string json_string(std::wstring_view text);

// Builds one JSON object or array element by element; keys and values are
// escaped by json_string.
class JsonObject {
  public:
    JsonObject& text(std::string_view key, std::wstring_view value);
    JsonObject& number(std::string_view key, std::uint64_t value);
    JsonObject& boolean(std::string_view key, bool value);
    JsonObject& null(std::string_view key);
    JsonObject& optional_text(std::string_view key, const std::optional<std::wstring>& value);
    // value: JSON text made by another JsonObject, json_array or json_string.
    JsonObject& raw(std::string_view key, std::string_view value);
    std::string str() const { return body_ + "}"; }

  private:
    void key(std::string_view name);
    std::string body_ = "{";
};

// "[" elements joined by "," "]"; each element is JSON text already.
template <typename Range> std::string json_array(const Range& elements) {
    std::string out = "[";
    bool first = true;
    for (const auto& element : elements) {
        if (!first)
            out += ",";
        out += element;
        first = false;
    }
    return out + "]";
}
