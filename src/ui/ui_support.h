// Small helpers shared by the main window and the dialogs: DPI scaling, fonts,
// and window text.
#pragma once

#include "handles/unique_resource.h"

#include <windows.h>

#include <string>
#include <utility>

// Pixel sizes in this program are given at 96 DPI and scaled to the window's DPI.
int scale_for_dpi(int pixels_at_96, UINT dpi);
UINT window_dpi(HWND window);

// "Segoe UI" at the given point size, or the system's message font family
// where Segoe UI is not installed. points <= 0 means the system's own size.
unique_hfont create_ui_font(int points, UINT dpi, bool underline = false);
bool font_family_installed(const std::wstring& family);

// The font a control draws with (WM_GETFONT).
HFONT control_font(HWND control);

void set_control_font(HWND control, HFONT font);
std::wstring window_text(HWND window);
// Height in pixels of one line of text in the given font.
int font_line_height(HWND window, HFONT font);
// Width in pixels of the text in the given font.
int text_width(HWND window, HFONT font, const std::wstring& text);
// Centre of `window` over `owner`: owner's x + owner's width / 2 - width / 2
// (each half rounded down), likewise for y.
POINT centred_over(const RECT& owner, int width, int height);
