#include "core/json_reading.h"

namespace {

constexpr int MAX_DEPTH = 16;

void append_code_point(std::wstring& out, char32_t point) {
    if constexpr (sizeof(wchar_t) == 2) {
        if (point >= 0x10000) {
            point -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (point >> 10));
            out += static_cast<wchar_t>(0xDC00 + (point & 0x3FF));
            return;
        }
    }
    out += static_cast<wchar_t>(point);
}

class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    std::optional<JsonValue> whole() {
        std::optional<JsonValue> value = read_value(0);
        skip_blanks();
        if (!value || at_ != text_.size())
            return std::nullopt;
        return value;
    }

  private:
    void skip_blanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }

    bool take(char expected) {
        skip_blanks();
        if (at_ < text_.size() && text_[at_] == expected) {
            ++at_;
            return true;
        }
        return false;
    }

    bool take_word(std::string_view word) {
        if (text_.substr(at_, word.size()) != word)
            return false;
        at_ += word.size();
        return true;
    }

    std::optional<JsonValue> read_value(int depth) {
        if (depth > MAX_DEPTH)
            return std::nullopt;
        skip_blanks();
        if (at_ >= text_.size())
            return std::nullopt;
        const char first = text_[at_];
        if (first == '{')
            return read_object(depth);
        if (first == '[')
            return read_array(depth);
        if (first == '"') {
            std::optional<std::wstring> text = read_string();
            if (!text)
                return std::nullopt;
            return JsonValue{std::move(*text)};
        }
        if (first >= '0' && first <= '9')
            return read_number();
        if (take_word("null"))
            return JsonValue{nullptr};
        if (take_word("true"))
            return JsonValue{true};
        if (take_word("false"))
            return JsonValue{false};
        return std::nullopt;
    }

    std::optional<JsonValue> read_number() {
        std::uint64_t number = 0;
        const size_t start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            const unsigned digit = static_cast<unsigned>(text_[at_] - '0');
            if (number > (UINT64_MAX - digit) / 10)
                return std::nullopt;
            number = number * 10 + digit;
            ++at_;
        }
        if (at_ - start > 1 && text_[start] == '0')
            return std::nullopt; // JSON has no leading zeros
        if (at_ < text_.size() && (text_[at_] == '.' || text_[at_] == 'e' || text_[at_] == 'E'))
            return std::nullopt;
        return JsonValue{number};
    }

    std::optional<JsonValue> read_array(int depth) {
        ++at_;
        JsonElements elements;
        if (take(']'))
            return JsonValue{std::move(elements)};
        do {
            std::optional<JsonValue> element = read_value(depth + 1);
            if (!element)
                return std::nullopt;
            elements.push_back(std::move(*element));
        } while (take(','));
        if (!take(']'))
            return std::nullopt;
        return JsonValue{std::move(elements)};
    }

    std::optional<JsonValue> read_object(int depth) {
        ++at_;
        JsonMembers members;
        if (take('}'))
            return JsonValue{std::move(members)};
        do {
            skip_blanks();
            if (at_ >= text_.size() || text_[at_] != '"')
                return std::nullopt;
            std::optional<std::wstring> key = read_string();
            if (!key || !take(':'))
                return std::nullopt;
            std::optional<JsonValue> value = read_value(depth + 1);
            if (!value)
                return std::nullopt;
            std::string narrow;
            for (wchar_t unit : *key)
                narrow += unit < 0x80 ? static_cast<char>(unit) : '?';
            members.push_back(JsonMember{std::move(narrow), std::move(*value)});
        } while (take(','));
        if (!take('}'))
            return std::nullopt;
        return JsonValue{std::move(members)};
    }

    std::optional<unsigned> read_hex4() {
        if (at_ + 4 > text_.size())
            return std::nullopt;
        unsigned unit = 0;
        for (int index = 0; index < 4; ++index) {
            const char c = text_[at_++];
            unit <<= 4;
            if (c >= '0' && c <= '9')
                unit |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                unit |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                unit |= static_cast<unsigned>(c - 'A' + 10);
            else
                return std::nullopt;
        }
        return unit;
    }

    // A \uXXXX escape; a high surrogate followed by an escaped low one is
    // one code point, a lone one stays a lone unit (as json_string writes it).
    bool read_escaped_unit(std::wstring& out) {
        std::optional<unsigned> unit = read_hex4();
        if (!unit)
            return false;
        if (*unit >= 0xD800 && *unit <= 0xDBFF && text_.substr(at_, 2) == "\\u") {
            const size_t back = at_;
            at_ += 2;
            std::optional<unsigned> low = read_hex4();
            if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                append_code_point(out, 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00));
                return true;
            }
            at_ = back;
        }
        out += static_cast<wchar_t>(*unit);
        return true;
    }

    // One UTF-8 sequence, checked: no overlong form, no surrogate, nothing above U+10FFFF.
    bool read_utf8(std::wstring& out) {
        const auto lead = static_cast<unsigned char>(text_[at_]);
        size_t length = 0;
        char32_t point = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            point = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            point = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            point = lead & 0x07;
        } else {
            return false;
        }
        if (at_ + length > text_.size())
            return false;
        for (size_t index = 1; index < length; ++index) {
            const auto next = static_cast<unsigned char>(text_[at_ + index]);
            if ((next & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (next & 0x3F);
        }
        const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        at_ += length;
        append_code_point(out, point);
        return true;
    }

    std::optional<std::wstring> read_string() {
        ++at_; // the opening quote
        std::wstring out;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '"') {
                ++at_;
                return out;
            }
            if (static_cast<unsigned char>(c) < 0x20)
                return std::nullopt;
            if (c == '\\') {
                if (++at_ >= text_.size())
                    return std::nullopt;
                const char escaped = text_[at_++];
                switch (escaped) {
                case '"':
                    out += L'"';
                    break;
                case '\\':
                    out += L'\\';
                    break;
                case '/':
                    out += L'/';
                    break;
                case 'b':
                    out += L'\b';
                    break;
                case 'f':
                    out += L'\f';
                    break;
                case 'n':
                    out += L'\n';
                    break;
                case 'r':
                    out += L'\r';
                    break;
                case 't':
                    out += L'\t';
                    break;
                case 'u':
                    if (!read_escaped_unit(out))
                        return std::nullopt;
                    break;
                default:
                    return std::nullopt;
                }
                continue;
            }
            if (static_cast<unsigned char>(c) < 0x80) {
                out += static_cast<wchar_t>(c);
                ++at_;
                continue;
            }
            if (!read_utf8(out))
                return std::nullopt;
        }
        return std::nullopt; // cut before the closing quote
    }

    std::string_view text_;
    size_t at_ = 0;
};

} // namespace

const JsonValue* JsonValue::member(std::string_view key) const {
    const JsonMembers* all = members();
    if (!all)
        return nullptr;
    for (const JsonMember& found : *all)
        if (found.key == key)
            return &found.value;
    return nullptr;
}

std::optional<JsonValue> read_json(std::string_view text) {
    return Reader(text).whole();
}
