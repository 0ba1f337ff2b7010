#include "support/json_reader.h"

namespace {

class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    JsonValue document() {
        JsonValue value = next_value();
        skip_blanks();
        if (at_ < text_.size())
            fail("text after the value");
        return value;
    }

  private:
    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("invalid JSON at byte " + std::to_string(at_) + ": " + what);
    }
    void skip_blanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    char peek() {
        if (at_ >= text_.size())
            fail("unexpected end");
        return text_[at_];
    }
    void expect(char c) {
        if (peek() != c)
            fail(std::string("expected '") + c + "'");
        ++at_;
    }
    void word(std::string_view literal) {
        if (text_.substr(at_, literal.size()) != literal)
            fail("unknown word");
        at_ += literal.size();
    }

    JsonValue next_value() {
        skip_blanks();
        switch (peek()) {
        case '{':
            return JsonValue{object()};
        case '[':
            return JsonValue{array()};
        case '"':
            return JsonValue{string()};
        case 't':
            word("true");
            return JsonValue{true};
        case 'f':
            word("false");
            return JsonValue{false};
        case 'n':
            word("null");
            return JsonValue{nullptr};
        default:
            return JsonValue{number()};
        }
    }

    std::shared_ptr<JsonMembers> object() {
        auto members = std::make_shared<JsonMembers>();
        expect('{');
        skip_blanks();
        if (peek() == '}') {
            ++at_;
            return members;
        }
        for (;;) {
            skip_blanks();
            std::wstring name = string();
            skip_blanks();
            expect(':');
            if (!members->emplace(name, next_value()).second)
                fail("a member named twice");
            skip_blanks();
            if (peek() == '}') {
                ++at_;
                return members;
            }
            expect(',');
        }
    }

    std::shared_ptr<JsonArray> array() {
        auto elements = std::make_shared<JsonArray>();
        expect('[');
        skip_blanks();
        if (peek() == ']') {
            ++at_;
            return elements;
        }
        for (;;) {
            elements->push_back(next_value());
            skip_blanks();
            if (peek() == ']') {
                ++at_;
                return elements;
            }
            expect(',');
        }
    }

    double number() {
        const size_t start = at_;
        auto digits = [&] {
            const size_t first = at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
                ++at_;
            if (at_ == first)
                fail("digits expected");
        };
        if (peek() == '-')
            ++at_;
        if (peek() == '0')
            ++at_;
        else
            digits();
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            digits();
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (peek() == '+' || peek() == '-')
                ++at_;
            digits();
        }
        return std::stod(std::string(text_.substr(start, at_ - start)));
    }

    unsigned hex_unit() {
        unsigned unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = peek();
            ++at_;
            unit <<= 4;
            if (c >= '0' && c <= '9')
                unit |= c - '0';
            else if (c >= 'a' && c <= 'f')
                unit |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                unit |= c - 'A' + 10;
            else
                fail("bad \\u escape");
        }
        return unit;
    }

    void utf8_sequence(std::wstring& out) {
        const auto lead = static_cast<unsigned char>(text_[at_]);
        const int extra = (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        if (extra < 0 || at_ + extra >= text_.size())
            fail("invalid UTF-8");
        char32_t code_point = lead & (0x3F >> extra);
        for (int i = 1; i <= extra; ++i) {
            const auto next = static_cast<unsigned char>(text_[at_ + i]);
            if ((next & 0xC0) != 0x80)
                fail("invalid UTF-8");
            code_point = (code_point << 6) | (next & 0x3F);
        }
        if ((code_point >= 0xD800 && code_point <= 0xDFFF) || code_point > 0x10FFFF ||
            code_point < (extra == 1   ? 0x80u
                          : extra == 2 ? 0x800u
                                       : 0x10000u))
            fail("invalid UTF-8");
        at_ += extra + 1;
        if (code_point >= 0x10000) {
            code_point -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (code_point >> 10));
            out += static_cast<wchar_t>(0xDC00 + (code_point & 0x3FF));
        } else {
            out += static_cast<wchar_t>(code_point);
        }
    }

    std::wstring string() {
        expect('"');
        std::wstring out;
        for (;;) {
            const auto c = static_cast<unsigned char>(peek());
            if (c == '"') {
                ++at_;
                return out;
            }
            if (c < 0x20)
                fail("a control character inside a string");
            if (c >= 0x80) {
                utf8_sequence(out);
                continue;
            }
            ++at_;
            if (c != '\\') {
                out += static_cast<wchar_t>(c);
                continue;
            }
            const char escape = peek();
            ++at_;
            switch (escape) {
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
                out += static_cast<wchar_t>(hex_unit());
                break;
            default:
                fail("unknown escape");
            }
        }
    }

    std::string_view text_;
    size_t at_ = 0;
};

} // namespace

JsonValue parse_json(std::string_view utf8) {
    return Reader(utf8).document();
}
