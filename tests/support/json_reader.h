// A strict JSON reader for tests: RFC 8259 only (no trailing commas, no
// comments, no single quotes, no bare control characters, only the escapes
// the standard names, nothing after the value). Strings come back as UTF-16
// with every \uXXXX as it was written, lone surrogates included, so a test can
// compare a name with what the registry holds.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct JsonValue;
using JsonArray = std::vector<JsonValue>;
using JsonMembers = std::map<std::wstring, JsonValue>;

struct JsonValue {
    std::variant<std::nullptr_t, bool, double, std::wstring, std::shared_ptr<JsonArray>,
                 std::shared_ptr<JsonMembers>>
        data;

    bool is_null() const { return std::holds_alternative<std::nullptr_t>(data); }
    double number() const { return std::get<double>(data); }
    const std::wstring& text() const { return std::get<std::wstring>(data); }
    const JsonArray& array() const { return *std::get<std::shared_ptr<JsonArray>>(data); }
    const JsonMembers& members() const { return *std::get<std::shared_ptr<JsonMembers>>(data); }
    // The member; throws std::out_of_range when the object has none of that name.
    const JsonValue& operator[](const std::wstring& name) const { return members().at(name); }
};

// Throws std::runtime_error naming the byte offset of the first fault.
JsonValue parse_json(std::string_view utf8);
