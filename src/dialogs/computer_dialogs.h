// The two dialogs of a connection to another computer: one asks for its name,
// one waits for the connection with a Cancel button so the window never
// freezes on a computer that is slow to answer or does not exist.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

inline constexpr wchar_t EMPTY_COMPUTER_NAME_TEXT[] = L"Type the name of the computer.";

// Asks for a computer's name or address, offering `last_name`; nothing when
// the person cancels. Connect with an empty field (or blanks and
// backslashes only) says EMPTY_COMPUTER_NAME_TEXT and keeps the dialog open. The name comes back as
// typed: the caller takes backslashes and blanks off.
std::optional<std::wstring> ask_computer_name(HWND owner, const std::wstring& last_name);

enum class WaitEnd { done, cancelled, timed_out };

// Shows `text` with a Cancel button over owner, which takes no input
// meanwhile, until done() holds (looked at every 100 ms), the person cancels
// (Cancel, Escape, the close box) or `limit` has passed.
WaitEnd wait_with_cancel(HWND owner, const std::wstring& title, const std::wstring& text,
                         const std::function<bool()>& done, std::chrono::milliseconds limit);
