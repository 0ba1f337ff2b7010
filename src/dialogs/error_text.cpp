#include "dialogs/error_text.h"

#include "registry_data/errors.h"
#include "text/display_text.h"

std::wstring error_text(const std::exception& error) {
    std::wstring text = exception_text(error);
    return text.empty() ? L"Unknown error." : text;
}

void show_error_box(HWND owner, const std::wstring& title, const std::wstring& text) {
    MessageBoxW(owner, shorten_for_display(text).c_str(), title.c_str(), MB_OK | MB_ICONERROR);
}
