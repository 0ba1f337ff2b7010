// The one way the program's windows put up a message box.
#pragma once

#include <windows.h>

#include <string_view>

// A message box over owner (Microsoft Learn, "MessageBoxW function"), with the
// text shortened for display (unchanged up to 2,000 characters: a box too tall
// for the screen hides its buttons); returns the button pressed (IDOK, IDYES,
// ...), 0 when the box could not be shown.
int show_message_box(HWND owner, std::wstring_view title, std::wstring_view text, UINT style);
// A modal error box with an OK button.
void show_error_box(HWND owner, std::wstring_view title, std::wstring_view text);
