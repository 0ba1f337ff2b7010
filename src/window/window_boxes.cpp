// The main window's message boxes.
#include "window/main_window.h"

#include "ui/message_box.h"

void RegistryServiceEditor::show_error(const wchar_t* title, const std::wstring& text) const {
    show_error_box(window_, title, text);
}
