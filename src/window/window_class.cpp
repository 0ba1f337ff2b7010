// Handles the window class and the message font of the History, Compare and Properties windows.
#include "window/window_class.h"

#include "system/system_error.h"

void register_window_class_once(const wchar_t* class_name, WNDPROC procedure) {
    const HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    if (GetClassInfoExW(module, class_name, &window_class))
        return;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = module;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = class_name;
    if (!RegisterClassExW(&window_class))
        throw_system_error(GetLastError(), L"Could not register the window class");
}

unique_hfont message_font(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, dpi))
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    return unique_hfont(CreateFontIndirectW(&metrics.lfMessageFont));
}
