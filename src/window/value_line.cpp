// Draws the "Current value:" line and its copy menu.
#include "window/value_line.h"

#include "system/system_error.h"
#include "ui/ui_support.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr wchar_t ELLIPSIS[] = L"\u2026";
constexpr UINT COPY_VALUE_COMMAND = 1;
constexpr int TIP_WIDTH_AT_96 = 640;
// Two lines never hold more than this, however narrow the font.
constexpr size_t MOST_CHARS_IN_TWO_LINES = 4096;
constexpr size_t MOST_CHARS_MEASURED = 2048;

bool is_high_surrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

// Keeps "\n" as the only line break; other control characters become blanks.
std::wstring shown_characters(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        if (c == L'\r')
            continue;
        out += (c < 0x20 && c != L'\n') || c == 0x7F ? L' ' : c;
    }
    return out;
}

size_t safe_cut(std::wstring_view text, size_t length) {
    length = std::min(length, text.size());
    if (length > 0 && length < text.size() && is_high_surrogate(text[length - 1]))
        --length;
    return length;
}

std::wstring_view first_line(std::wstring_view text) {
    return text.substr(0, std::min(text.find(L'\n'), text.size()));
}

struct LineBreak {
    std::wstring_view line;
    std::wstring_view rest;
};

// The first line of rest as it wraps: up to its line break, or broken after
// the last blank that fits (within a word when none does).
LineBreak wrap_first_line(std::wstring_view rest, const FitCount& fit) {
    std::wstring_view paragraph = first_line(rest);
    size_t fits = safe_cut(paragraph, fit(paragraph));
    if (fits >= paragraph.size()) {
        size_t after = std::min(paragraph.size() + 1, rest.size());
        return {paragraph, rest.substr(after)};
    }
    size_t blank = paragraph.substr(0, fits + 1).find_last_of(L' ');
    if (blank != std::wstring_view::npos && blank > 0)
        return {paragraph.substr(0, blank), rest.substr(blank + 1)};
    fits = std::max<size_t>(fits, 1);
    return {paragraph.substr(0, fits), rest.substr(fits)};
}

std::wstring_view trim_trailing_blanks(std::wstring_view text) {
    while (!text.empty() && text.back() == L' ')
        text.remove_suffix(1);
    return text;
}

class LabelMeasure {
  public:
    explicit LabelMeasure(HWND label) : dc_(window_dc(label, control_font(label))) {
        RECT box{};
        GetClientRect(label, &box);
        width_ = box.right;
        SIZE ellipsis{};
        GetTextExtentPoint32W(dc_.get().dc, ELLIPSIS, 1, &ellipsis);
        ellipsis_width_ = ellipsis.cx;
    }

    size_t fit(std::wstring_view line, int width) const {
        if (line.empty())
            return 0;
        int count = static_cast<int>(std::min(line.size(), MOST_CHARS_MEASURED));
        int fits = 0;
        SIZE size{};
        if (!GetTextExtentExPointW(dc_.get().dc, line.data(), count, std::max(width, 0), &fits,
                                   nullptr, &size))
            return line.size();
        return static_cast<size_t>(fits);
    }
    int width() const { return width_; }
    int ellipsis_width() const { return ellipsis_width_; }

  private:
    unique_window_dc dc_;
    int width_ = 0;
    int ellipsis_width_ = 0;
};

} // namespace

std::wstring two_line_form(std::wstring_view text, const FitCount& fit,
                           const FitCount& fit_with_ellipsis) {
    const bool cut_short = text.size() > MOST_CHARS_IN_TWO_LINES;
    const std::wstring shown =
        shown_characters(text.substr(0, safe_cut(text, MOST_CHARS_IN_TWO_LINES)));
    LineBreak first = wrap_first_line(shown, fit);
    if (first.rest.empty() && !cut_short && (shown.empty() || shown.back() != L'\n'))
        return std::wstring(first.line);

    std::wstring out(first.line);
    out += L"\r\n";
    std::wstring_view second = first_line(first.rest);
    bool more_follows = cut_short || second.size() < first.rest.size();
    if (!more_follows && fit(second) >= second.size())
        return out + std::wstring(second);
    size_t fits = safe_cut(second, fit_with_ellipsis(second));
    out += trim_trailing_blanks(second.substr(0, fits));
    out += ELLIPSIS;
    return out;
}

void CurrentValueLine::attach(HWND label, HWND window) {
    label_ = label;
    text_ = window_text(label);
    tip_ = CreateWindowExW(
        WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE)), nullptr);
    if (!tip_)
        throw_system_error(static_cast<LONG>(GetLastError()));
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window;
    tool.uId = reinterpret_cast<UINT_PTR>(label_);
    tool.lpszText = const_cast<wchar_t*>(L"");
    SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, scale_for_dpi(TIP_WIDTH_AT_96, window_dpi(window)));
    // Long enough to read a long value.
    SendMessageW(tip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, 30000);
    set_text(text_);
}

void CurrentValueLine::set_text(std::wstring_view text) {
    text_.assign(text);
    std::wstring tip(text.substr(0, safe_cut(text, VALUE_TIP_MAX_CHARS)));
    if (tip.size() < text.size())
        tip += ELLIPSIS;
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = GetParent(label_);
    tool.uId = reinterpret_cast<UINT_PTR>(label_);
    tool.lpszText = tip.data();
    SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    fit();
}

void CurrentValueLine::fit() {
    if (!label_)
        return;
    const LabelMeasure measure(label_);
    const int width = measure.width();
    std::wstring shown = two_line_form(
        text_, [&](std::wstring_view line) { return measure.fit(line, width); },
        [&](std::wstring_view line) {
            return measure.fit(line, width - measure.ellipsis_width());
        });
    if (shown != window_text(label_))
        SetWindowTextW(label_, shown.c_str());
}

void CurrentValueLine::show_context_menu(HWND owner, POINT screen_point) {
    const unique_menu menu(CreatePopupMenu());
    if (!menu)
        throw_system_error(static_cast<LONG>(GetLastError()));
    AppendMenuW(menu.get(), MF_STRING, COPY_VALUE_COMMAND, L"&Copy value");
    if (screen_point.x == -1 && screen_point.y == -1) {
        RECT box{};
        GetWindowRect(label_, &box);
        screen_point = POINT{box.left, box.bottom};
    }
    UINT chosen =
        static_cast<UINT>(TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON,
                                         screen_point.x, screen_point.y, 0, owner, nullptr));
    if (chosen == COPY_VALUE_COMMAND)
        copy_to_clipboard(owner);
}

void CurrentValueLine::copy_to_clipboard(HWND owner) const {
    copy_text_to_clipboard(owner, text_);
}

void copy_text_to_clipboard(HWND owner, std::wstring_view text) {
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    unique_global memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
    if (!memory)
        throw_system_error(static_cast<LONG>(GetLastError()));
    void* target = GlobalLock(memory.get());
    if (!target)
        throw_system_error(static_cast<LONG>(GetLastError()));
    std::memcpy(target, text.data(), text.size() * sizeof(wchar_t));
    static_cast<wchar_t*>(target)[text.size()] = L'\0';
    GlobalUnlock(memory.get());

    // Another program may hold the clipboard for a moment.
    bool opened = false;
    for (int attempt = 0; attempt < 10 && !opened; ++attempt) {
        opened = OpenClipboard(owner) != FALSE;
        if (!opened)
            Sleep(10);
    }
    if (!opened)
        throw_system_error(static_cast<LONG>(GetLastError()));
    const scope_exit close_clipboard([] { CloseClipboard(); });
    EmptyClipboard();
    if (!SetClipboardData(CF_UNICODETEXT, memory.get()))
        throw_system_error(static_cast<LONG>(GetLastError()));
    memory.release(); // the clipboard owns it now
}
