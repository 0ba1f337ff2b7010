#include "ui/message_box.h"

#include "text/display_text.h"

#include <string>

int show_message_box(HWND owner, std::wstring_view title, std::wstring_view text, UINT style) {
    const std::wstring shown = shorten_for_display(text);
    const std::wstring caption(title);
    return MessageBoxW(owner, shown.c_str(), caption.c_str(), style);
}

void show_error_box(HWND owner, std::wstring_view title, std::wstring_view text) {
    show_message_box(owner, title, text, MB_OK | MB_ICONERROR);
}
