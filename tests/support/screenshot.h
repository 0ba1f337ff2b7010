// Screenshots of real windows, for tests that check what the screen shows and
// save it for a person to look at.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// What the screen showed of an area: 24-bit pixels, rows top to bottom.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgr;
    COLORREF pixel(int x, int y) const;
};

Screenshot capture_screen(const RECT& area);
// The whole window as the screen shows it once everything in it has been
// painted again (messages are handled for a moment before and after).
Screenshot capture_painted_window(HWND window);
// Path of a file next to the test program.
std::wstring beside_test_program(const std::wstring& file_name);
// Saves the screenshot as a 24-bit .bmp next to the test program.
void save_bitmap(const Screenshot& shot, const std::wstring& file_name);
