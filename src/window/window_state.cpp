// The window's state fields, its log and its message boxes.
#include "ui/message_box.h"
#include "window/main_window.h"

#include "window/log_view.h"
#include "text/display_text.h"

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

void RegistryServiceEditor::log(std::wstring_view text) {
    HWND log_text = controls_.log_text;
    if (!log_text)
        return;
    append_log_entry(log_text, log_entry_text(clock_text(), text));
}

void RegistryServiceEditor::show_error(const wchar_t* title, const std::wstring& text) const {
    show_error_box(window_, title, text);
}

// No is always the default answer, so a stray Return never goes on.
bool RegistryServiceEditor::ask_yes_no(const wchar_t* title, const std::wstring& text,
                                       UINT icon) const {
    UINT style = MB_YESNO | icon | MB_DEFBUTTON2;
    return show_message_box(window_, title, text, style) == IDYES;
}

void RegistryServiceEditor::show_information(const wchar_t* title, const std::wstring& text) const {
    show_message_box(window_, title, text, MB_ICONINFORMATION | MB_OK);
}
