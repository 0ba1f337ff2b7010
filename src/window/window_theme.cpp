// Handles visual styles (uxtheme.dll), loaded from the system folder on first use.
#include "window/window_theme.h"

#include "window/system_library.h"

namespace {

using SetWindowThemeFunction = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);

const SystemLibrary& visual_styles_library() {
    // Loaded once and kept for the life of the process: themed windows draw
    // through it for as long as they exist.
    static const SystemLibrary library(L"uxtheme.dll");
    return library;
}

} // namespace

void use_explorer_theme(HWND control) {
    // The theme is only a look; a missing uxtheme.dll is no reason to fail.
    auto set_window_theme =
        visual_styles_library().procedure<SetWindowThemeFunction>("SetWindowTheme");
    if (set_window_theme)
        set_window_theme(control, L"Explorer", nullptr);
}
