// Reading back the JSON this program writes (json_text): one value from a
// text, or nothing when the text is not exactly one whole JSON value. The
// journal reads its own lines with it, so a line cut anywhere is refused,
// never read as something else.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct JsonValue;
struct JsonMember;
using JsonMembers = std::vector<JsonMember>;
using JsonElements = std::vector<JsonValue>;

struct JsonValue {
    // Numbers: whole numbers from 0 to 2^64-1 only (all this program writes).
    std::variant<std::nullptr_t, bool, std::uint64_t, std::wstring, JsonElements, JsonMembers>
        value;

    bool is_null() const { return std::holds_alternative<std::nullptr_t>(value); }
    const std::wstring* text() const { return std::get_if<std::wstring>(&value); }
    const std::uint64_t* number() const { return std::get_if<std::uint64_t>(&value); }
    const JsonElements* elements() const { return std::get_if<JsonElements>(&value); }
    const JsonMembers* members() const { return std::get_if<JsonMembers>(&value); }
    // The member of an object by its key; nothing for a missing key or a non-object.
    const JsonValue* member(std::string_view key) const;
};

struct JsonMember {
    std::string key; // ASCII; any other character read as '?'
    JsonValue value;
};

// The one JSON value the whole text holds (blanks around it allowed);
// nothing for anything else: cut, trailing bytes, invalid UTF-8, a number
// with a sign, fraction or exponent, nesting deeper than 16.
std::optional<JsonValue> read_json(std::string_view text);
