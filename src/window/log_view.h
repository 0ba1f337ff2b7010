// The window's log: a multi-line edit control that stays editable and that
// entries are appended to at its end.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// Wine's edit control wraps a long line again on every change, at a cost that
// grows much faster than the line's length; an entry longer than this is cut
// (the whole text of a value stays available from the "Current value:" line).
inline constexpr size_t LOG_ENTRY_MAX_CHARS = 2000;

// "[clock] text" with "\r\n" line breaks and a closing "\r\n"; text longer than
// LOG_ENTRY_MAX_CHARS ends in "…" after that many characters.
std::wstring log_entry_text(std::wstring_view clock, std::wstring_view text);

// Appends the entry at the end of the log on a line of its own, wherever the
// caret is and whatever the user typed there, and scrolls it into view.
void append_log_entry(HWND log, const std::wstring& entry);
