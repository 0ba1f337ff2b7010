// Small helpers shared by the main window and the dialogs: DPI scaling, fonts,
// GDI ownership and window text.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

// Pixel sizes in this program are given at 96 DPI and scaled to the window's DPI.
int scale_for_dpi(int pixels_at_96, UINT dpi);
UINT window_dpi(HWND window);

// Move-only owner of a GDI object (font, brush, bitmap).
template <typename Handle> class unique_gdi {
  public:
    unique_gdi() = default;
    explicit unique_gdi(Handle handle) noexcept : handle_(handle) {}
    unique_gdi(unique_gdi&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    unique_gdi& operator=(unique_gdi&& other) noexcept {
        if (this != &other)
            reset(std::exchange(other.handle_, nullptr));
        return *this;
    }
    unique_gdi(const unique_gdi&) = delete;
    unique_gdi& operator=(const unique_gdi&) = delete;
    ~unique_gdi() { reset(); }
    Handle get() const noexcept { return handle_; }
    void reset(Handle handle = nullptr) noexcept {
        if (handle_)
            DeleteObject(handle_);
        handle_ = handle;
    }

  private:
    Handle handle_ = nullptr;
};
using unique_hfont = unique_gdi<HFONT>;

// "Segoe UI" at the given point size, or the system's message font family
// where Segoe UI is not installed. points <= 0 means the system's own size.
unique_hfont create_ui_font(int points, UINT dpi, bool underline = false);
bool font_family_installed(const std::wstring& family);

void set_control_font(HWND control, HFONT font);
std::wstring window_text(HWND window);
// Height in pixels of one line of text in the given font.
int font_line_height(HWND window, HFONT font);
// Width in pixels of the text in the given font.
int text_width(HWND window, HFONT font, const std::wstring& text);
// Centre of `window` over `owner`: owner's x + owner's width / 2 - width / 2
// (each half rounded down), likewise for y.
POINT centred_over(const RECT& owner, int width, int height);
