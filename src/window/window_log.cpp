// The window's log: each line stamped with the time, appended to the log view.
#include "window/main_window.h"

#include "window/log_view.h"

#include <cstdio>

namespace {

std::wstring clock_text() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    wchar_t text[16] = {};
    std::swprintf(text, 16, L"%02u:%02u:%02u", static_cast<unsigned>(now.wHour),
                  static_cast<unsigned>(now.wMinute), static_cast<unsigned>(now.wSecond));
    return text;
}

} // namespace

void RegistryServiceEditor::log(std::wstring_view text) {
    HWND log_text = controls_.log_text;
    if (!log_text)
        return;
    append_log_entry(log_text, log_entry_text(clock_text(), text));
}
