#include "ui/ui_support.h"

#include <vector>

int scale_for_dpi(int pixels_at_96, UINT dpi) {
    return MulDiv(pixels_at_96, static_cast<int>(dpi), 96);
}

UINT window_dpi(HWND window) {
    UINT dpi = window ? GetDpiForWindow(window) : 0;
    if (dpi == 0) {
        const unique_window_dc screen = window_dc(nullptr);
        dpi = static_cast<UINT>(GetDeviceCaps(screen.get().dc, LOGPIXELSY));
    }
    return dpi ? dpi : 96;
}

namespace {

int CALLBACK note_family_found(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

NONCLIENTMETRICSW system_metrics(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, dpi))
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    return metrics;
}

} // namespace

bool font_family_installed(const std::wstring& family) {
    LOGFONTW query{};
    query.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(query.lfFaceName, family.c_str(), LF_FACESIZE);
    bool found = false;
    const unique_window_dc screen = window_dc(nullptr);
    EnumFontFamiliesExW(screen.get().dc, &query, note_family_found,
                        reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

unique_hfont create_ui_font(int points, UINT dpi, bool underline) {
    LOGFONTW font = system_metrics(dpi).lfMessageFont;
    static const bool segoe_installed = font_family_installed(L"Segoe UI");
    if (segoe_installed)
        lstrcpynW(font.lfFaceName, L"Segoe UI", LF_FACESIZE);
    if (points > 0)
        font.lfHeight = -MulDiv(points, static_cast<int>(dpi), 72);
    font.lfUnderline = underline ? TRUE : FALSE;
    font.lfQuality = CLEARTYPE_QUALITY;
    return unique_hfont(CreateFontIndirectW(&font));
}

HFONT control_font(HWND control) {
    return reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
}

void set_control_font(HWND control, HFONT font) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

std::wstring window_text(HWND window) {
    int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    return text;
}

int font_line_height(HWND window, HFONT font) {
    const unique_window_dc dc = window_dc(window, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.get().dc, &metrics);
    return metrics.tmHeight;
}

int text_width(HWND window, HFONT font, const std::wstring& text) {
    const unique_window_dc dc = window_dc(window, font);
    SIZE size{};
    GetTextExtentPoint32W(dc.get().dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

POINT centred_over(const RECT& owner, int width, int height) {
    auto half_down = [](int value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); };
    int owner_width = owner.right - owner.left;
    int owner_height = owner.bottom - owner.top;
    return POINT{owner.left + half_down(owner_width) - half_down(width),
                 owner.top + half_down(owner_height) - half_down(height)};
}
