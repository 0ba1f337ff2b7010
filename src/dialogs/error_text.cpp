#include "dialogs/error_text.h"

#include "registry_data/errors.h"
#include "text/display_text.h"

namespace {

std::wstring widen_utf8(const char* text) {
    int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (length <= 1)
        return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
    wide.resize(static_cast<size_t>(length - 1)); // drop the terminating zero
    return wide;
}

} // namespace

std::wstring error_text(const std::exception& error) {
    if (const auto* app_error = dynamic_cast<const AppError*>(&error))
        return app_error->message();
    std::wstring text = widen_utf8(error.what());
    return text.empty() ? L"Unknown error." : text;
}

void show_error_box(HWND owner, const std::wstring& title, const std::wstring& text) {
    MessageBoxW(owner, shorten_for_display(text).c_str(), title.c_str(), MB_OK | MB_ICONERROR);
}
