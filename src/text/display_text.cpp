#include "text/display_text.h"

#include "text/unicode_text.h"

#include <cstdio>

namespace {

constexpr wchar_t ELLIPSIS = L'\u2026';

bool is_high_surrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

// Characters a reader cannot see or tell apart from a plain blank: C0/C1
// controls, white space other than the blank, the Unicode format characters
// that render as nothing (zero-width space and joiners, direction marks and
// embeddings, the word joiner and invisible operators, the byte-order mark),
// the soft hyphen, the Mongolian vowel separator, the Hangul fillers and
// surrogates without their other half.
bool is_invisible(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return true;
    if (c != U' ' && is_white_space(c))
        return true;
    if ((c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
        (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || c == 0x00AD || c == 0x180E || c == 0x034F ||
        c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFF8) ||
        (c >= 0xE0000 && c <= 0xE007F))
        return true;
    return c >= 0xD800 && c <= 0xDFFF;
}

std::wstring code_point_name(char32_t c) {
    wchar_t buffer[16];
    std::swprintf(buffer, 16, L"<U+%04X>", static_cast<unsigned>(c));
    return buffer;
}

} // namespace

std::wstring shorten_for_display(std::wstring_view text, size_t max_length) {
    if (text.size() <= max_length)
        return std::wstring(text);
    if (max_length == 0)
        return {};
    size_t keep = max_length - 1;
    if (keep > 0 && is_high_surrogate(text[keep - 1]))
        --keep;
    return std::wstring(text.substr(0, keep)) + ELLIPSIS;
}

std::wstring with_invisibles_shown(std::wstring_view text) {
    std::wstring out;
    for (size_t index = 0; index < text.size();) {
        char32_t c = next_code_point(text, index);
        if (is_invisible(c))
            out += code_point_name(c);
        else
            append_code_point(out, c);
    }
    return out;
}

bool has_invisible_characters(std::wstring_view text) {
    for (size_t index = 0; index < text.size();)
        if (is_invisible(next_code_point(text, index)))
            return true;
    return false;
}
