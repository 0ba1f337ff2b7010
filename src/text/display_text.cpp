#include "text/display_text.h"

#include "text/unicode_text.h"

#include <cstdio>
#include <vector>

namespace {

constexpr wchar_t ELLIPSIS = L'\u2026';

bool is_high_surrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool is_low_surrogate(wchar_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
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

std::wstring shorten_middle(std::wstring_view text, size_t max_length) {
    if (text.size() <= max_length)
        return std::wstring(text);
    if (max_length == 0)
        return {};
    const size_t kept = max_length - 1;
    size_t head = (kept + 1) / 2;
    size_t tail = kept - head;
    // Only a real pair is kept whole; a lone surrogate is a unit like any other.
    if (head > 0 && is_high_surrogate(text[head - 1]) && is_low_surrogate(text[head]))
        --head;
    const size_t tail_start = text.size() - tail;
    if (tail > 0 && is_low_surrogate(text[tail_start]) && is_high_surrogate(text[tail_start - 1]))
        --tail;
    return std::wstring(text.substr(0, head)) + ELLIPSIS +
           std::wstring(text.substr(text.size() - tail));
}

std::wstring shown_name(std::wstring_view text, size_t max_length) {
    // Each character as it is shown: itself, or its "<U+...>" name.
    std::vector<std::wstring> pieces;
    size_t total = 0;
    for (size_t index = 0; index < text.size();) {
        const size_t start = index;
        const char32_t c = next_code_point(text, index);
        pieces.push_back(is_invisible(c) ? code_point_name(c)
                                         : std::wstring(text.substr(start, index - start)));
        total += pieces.back().size();
    }
    std::wstring whole;
    if (total <= max_length) {
        for (const std::wstring& piece : pieces)
            whole += piece;
        return whole;
    }
    if (max_length == 0)
        return {};
    // Whole pieces from both ends in turn, while they fit beside the "…".
    const size_t kept = max_length - 1;
    size_t front = 0;
    size_t back = pieces.size();
    size_t length = 0;
    bool front_open = true;
    bool back_open = true;
    while (front_open || back_open) {
        front_open = front_open && front < back && length + pieces[front].size() <= kept;
        if (front_open)
            length += pieces[front++].size();
        back_open = back_open && front < back && length + pieces[back - 1].size() <= kept;
        if (back_open)
            length += pieces[--back].size();
    }
    for (size_t index = 0; index < front; ++index)
        whole += pieces[index];
    whole += ELLIPSIS;
    for (size_t index = back; index < pieces.size(); ++index)
        whole += pieces[index];
    return whole;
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
