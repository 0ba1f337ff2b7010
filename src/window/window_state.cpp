// The window's state fields, its log and its message boxes.
#include "window/main_window.h"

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

// The edit control breaks lines only at "\r\n".
std::wstring with_crlf_line_breaks(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size() + 8);
    for (size_t index = 0; index < text.size(); ++index) {
        if (text[index] == L'\n' && (index == 0 || text[index - 1] != L'\r'))
            out += L'\r';
        out += text[index];
    }
    return out;
}

size_t line_count(std::wstring_view text) {
    size_t lines = 1;
    for (wchar_t c : text)
        if (c == L'\n')
            ++lines;
    return lines;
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

std::wstring RegistryServiceEditor::current_value_var() const {
    return window_text(controls_.current_value_text);
}

// A message with a line break of its own takes more than one line; the edit
// area grows for it (and the table gives up the room).
void RegistryServiceEditor::set_current_value_var(std::wstring_view text) {
    bool height_changes = line_count(text) != line_count(current_value_var());
    set_text(controls_.current_value_text, text);
    if (height_changes)
        layout();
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
    std::wstring entry = L"[" + clock_text() + L"] " + with_crlf_line_breaks(text) + L"\r\n";
    int end = GetWindowTextLengthW(log_text);
    SendMessageW(log_text, EM_SETSEL, static_cast<WPARAM>(end), static_cast<LPARAM>(end));
    SendMessageW(log_text, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(entry.c_str()));
    SendMessageW(log_text, EM_SCROLLCARET, 0, 0);
}

void RegistryServiceEditor::show_error(const wchar_t* title, const std::wstring& text) const {
    MessageBoxW(window_, shorten_for_display(text).c_str(), title, MB_ICONERROR | MB_OK);
}

bool RegistryServiceEditor::ask_yes_no(const wchar_t* title, const std::wstring& text,
                                       bool no_by_default) const {
    UINT style = MB_YESNO | MB_ICONQUESTION | (no_by_default ? MB_DEFBUTTON2 : MB_DEFBUTTON1);
    return MessageBoxW(window_, shorten_for_display(text).c_str(), title, style) == IDYES;
}

void RegistryServiceEditor::show_information(const wchar_t* title, const std::wstring& text) const {
    MessageBoxW(window_, shorten_for_display(text).c_str(), title, MB_ICONINFORMATION | MB_OK);
}
