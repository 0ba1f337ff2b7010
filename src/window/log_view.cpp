// Draws the window's log: entries appended at the end of a multi-line edit control.
#include "window/log_view.h"

namespace {

constexpr wchar_t ELLIPSIS = L'\u2026';

bool is_high_surrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

// Never splits a surrogate pair or a "\r\n".
std::wstring_view cut_to(std::wstring_view text, size_t length) {
    if (text.size() <= length)
        return text;
    if (length > 0 && (is_high_surrogate(text[length - 1]) || text[length - 1] == L'\r'))
        --length;
    return text.substr(0, length);
}

// The edit control breaks lines only at "\r\n".
void append_with_crlf_line_breaks(std::wstring& out, std::wstring_view text) {
    for (size_t index = 0; index < text.size(); ++index) {
        if (text[index] == L'\n' && (index == 0 || text[index - 1] != L'\r'))
            out += L'\r';
        out += text[index];
    }
}

// True when the log's last line holds text, that is when its text does not
// end in a line break (the user may have typed there).
bool last_line_has_text(HWND log) {
    LRESULT lines = SendMessageW(log, EM_GETLINECOUNT, 0, 0);
    LRESULT last_start = SendMessageW(log, EM_LINEINDEX, static_cast<WPARAM>(lines - 1), 0);
    return last_start >= 0 &&
           SendMessageW(log, EM_LINELENGTH, static_cast<WPARAM>(last_start), 0) > 0;
}

} // namespace

std::wstring log_entry_text(std::wstring_view clock, std::wstring_view text) {
    std::wstring_view kept = cut_to(text, LOG_ENTRY_MAX_CHARS);
    std::wstring entry;
    entry.reserve(clock.size() + kept.size() + kept.size() / 16 + 8);
    entry += L'[';
    entry += clock;
    entry += L"] ";
    append_with_crlf_line_breaks(entry, kept);
    if (kept.size() < text.size())
        entry += ELLIPSIS;
    entry += L"\r\n";
    return entry;
}

void append_log_entry(HWND log, const std::wstring& entry) {
    int end = GetWindowTextLengthW(log);
    SendMessageW(log, EM_SETSEL, static_cast<WPARAM>(end), static_cast<LPARAM>(end));
    if (end > 0 && last_line_has_text(log))
        SendMessageW(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"\r\n"));
    SendMessageW(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(entry.c_str()));
    SendMessageW(log, EM_SCROLLCARET, 0, 0);
}
