// The main window's message boxes.
#include "window/main_window.h"

#include "text/display_text.h"

void RegistryServiceEditor::show_error(const wchar_t* title, const std::wstring& text) const {
    MessageBoxW(window_, shorten_for_display(text).c_str(), title, MB_ICONERROR | MB_OK);
}
