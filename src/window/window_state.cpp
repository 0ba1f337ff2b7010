// The window's state fields: the texts and the tick of its entries, read and set by name.
#include "window/main_window.h"

#include "text/display_text.h"

namespace {

void set_text(HWND control, std::wstring_view text) {
    std::wstring copy(text);
    SetWindowTextW(control, copy.c_str());
}

} // namespace

std::wstring RegistryServiceEditor::search_var() const {
    return window_text(controls_.search_entry);
}
void RegistryServiceEditor::set_search_var(std::wstring_view text) {
    set_text(controls_.search_entry, text);
}

std::wstring RegistryServiceEditor::path_var() const {
    return window_text(controls_.path_entry);
}
void RegistryServiceEditor::set_path_var(std::wstring_view text) {
    set_text(controls_.path_entry, text);
}

std::wstring RegistryServiceEditor::value_name_var() const {
    return window_text(controls_.value_name_entry);
}
void RegistryServiceEditor::set_value_name_var(std::wstring_view text) {
    set_text(controls_.value_name_entry, text);
}

std::wstring RegistryServiceEditor::value_data_var() const {
    return window_text(controls_.value_data_combo);
}
void RegistryServiceEditor::set_value_data_var(std::wstring_view text) {
    set_text(controls_.value_data_combo, text);
}

// The whole text; the line itself may show it cut short.
std::wstring RegistryServiceEditor::current_value_var() const {
    return current_value_line_.text();
}

// The line keeps its two lines' height whatever the text, so nothing around it moves.
void RegistryServiceEditor::set_current_value_var(std::wstring_view text) {
    current_value_line_.set_text(text);
}

bool RegistryServiceEditor::backup_var() const {
    return SendMessageW(controls_.backup_check, BM_GETCHECK, 0, 0) == BST_CHECKED;
}
void RegistryServiceEditor::set_backup_var(bool checked) {
    SendMessageW(controls_.backup_check, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}
