// Readable texts for failures that the dialogs show in message boxes.
#pragma once

#include <windows.h>

#include <exception>
#include <string>

// The message an error carries: an AppError's own text, otherwise what() read as UTF-8.
std::wstring error_text(const std::exception& error);
// A modal error box with an OK button.
void show_error_box(HWND owner, const std::wstring& title, const std::wstring& text);
