#include "dialogs/window_class.h"

#include "system/system_error.h"

// Microsoft Learn, "WNDCLASSEXW structure" and "GetClassInfoExW function": a
// class this module registered is found by its name, and is not registered twice.
void register_window_class_once(const WindowClassLook& look, WNDPROC procedure) {
    const HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    if (GetClassInfoExW(module, look.name, &window_class))
        return;
    window_class.style = look.style;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = module;
    if (look.icon_resource) {
        window_class.hIcon = LoadIconW(module, MAKEINTRESOURCEW(look.icon_resource));
        window_class.hIconSm = static_cast<HICON>(
            LoadImageW(module, MAKEINTRESOURCEW(look.icon_resource), IMAGE_ICON,
                       GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    }
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = look.name;
    if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw_window_creation_failure(look.registration_failure);
}

void throw_window_creation_failure(const std::wstring& failure) {
    const DWORD code = GetLastError();
    if (failure.empty())
        throw_system_error(static_cast<LONG>(code));
    throw_system_error(code, failure);
}

unique_hfont message_font(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, dpi))
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    return unique_hfont(CreateFontIndirectW(&metrics.lfMessageFont));
}
