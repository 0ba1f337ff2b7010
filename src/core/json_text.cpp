#include "core/json_text.h"

#include "text/unicode_text.h"

namespace {

constexpr char HEX[] = "0123456789abcdef";

void append_escape(std::string& out, unsigned unit) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += HEX[(unit >> shift) & 0xF];
}

bool is_high_surrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

} // namespace

std::string json_string(std::wstring_view text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    for (size_t index = 0; index < text.size(); ++index) {
        const unsigned unit = static_cast<unsigned>(text[index]);
        switch (unit) {
        case '"': out += "\\\""; continue;
        case '\\': out += "\\\\"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        default: break;
        }
        if (unit < 0x20 || unit == 0x7F || unit == 0x2028 || unit == 0x2029) {
            append_escape(out, unit);
        } else if (is_high_surrogate(unit) && index + 1 < text.size() &&
                   is_low_surrogate(static_cast<unsigned>(text[index + 1]))) {
            const unsigned low = static_cast<unsigned>(text[++index]);
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
            append_escape(out, unit); // UTF-8 cannot carry a lone surrogate
        } else if (unit > 0x10FFFF) {
            out += "\\ufffd"; // only a 32-bit wchar_t can hold such a unit
        } else {
            append_utf8(out, unit); // a 32-bit wchar_t may hold a whole code point
        }
    }
    return out + "\"";
}

void JsonObject::key(std::string_view name) {
    if (body_.size() > 1)
        body_ += ",";
    std::wstring wide(name.begin(), name.end()); // keys are ASCII
    body_ += json_string(wide);
    body_ += ":";
}

JsonObject& JsonObject::text(std::string_view name, std::wstring_view value) {
    key(name);
    body_ += json_string(value);
    return *this;
}

JsonObject& JsonObject::number(std::string_view name, std::uint64_t value) {
    key(name);
    body_ += std::to_string(value);
    return *this;
}

JsonObject& JsonObject::boolean(std::string_view name, bool value) {
    key(name);
    body_ += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::null(std::string_view name) {
    key(name);
    body_ += "null";
    return *this;
}

JsonObject& JsonObject::optional_text(std::string_view name,
                                      const std::optional<std::wstring>& value) {
    return value ? text(name, *value) : null(name);
}

JsonObject& JsonObject::raw(std::string_view name, std::string_view value) {
    key(name);
    body_ += value;
    return *this;
}
