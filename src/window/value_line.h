// The "Current value:" line: a label of a fixed two lines' height that shows
// as much of the value as fits, ending in "…" when more follows. The whole
// text stays available in a hover tip and through its context menu's "Copy value".
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

// The hover tip holds at most this many characters of the value; a tip much
// taller than the screen helps nobody, and "Copy value" gives the whole text.
inline constexpr size_t VALUE_TIP_MAX_CHARS = 4000;

// How many leading characters of a line fit the width.
using FitCount = std::function<size_t(std::wstring_view line)>;

// The text as at most two lines joined by "\r\n", broken after a blank where
// one fits; when text is left over, the second line ends in "…" (which
// fit_with_ellipsis makes room for). Tabs and control characters show as blanks.
std::wstring two_line_form(std::wstring_view text, const FitCount& fit,
                           const FitCount& fit_with_ellipsis);

class CurrentValueLine {
  public:
    CurrentValueLine() = default;
    CurrentValueLine(const CurrentValueLine&) = delete;
    CurrentValueLine& operator=(const CurrentValueLine&) = delete;

    // Takes over the label (made with SS_NOTIFY so that it sees the mouse) and
    // gives it a hover tip owned by the window.
    void attach(HWND label, HWND window);
    HWND label() const noexcept { return label_; }
    HWND tip() const noexcept { return tip_; }
    const std::wstring& text() const noexcept { return text_; }
    void set_text(std::wstring_view text);
    // Shows the text again for the label's present width and font.
    void fit();

    // The context menu at a screen point (or under the label for the keyboard).
    void show_context_menu(HWND owner, POINT screen_point);
    // Puts the whole text on the clipboard; throws SystemError when it cannot.
    void copy_to_clipboard(HWND owner) const;

  private:
    HWND label_ = nullptr;
    HWND tip_ = nullptr;
    std::wstring text_;
};

// Replaces the clipboard's content with the text; throws SystemError when it cannot.
void copy_text_to_clipboard(HWND owner, std::wstring_view text);
