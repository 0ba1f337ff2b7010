// The standard file dialogs: "Save As" for files the user keeps (exports),
// starting in Documents rather than in the last folder a dialog of this
// program used (usually the backups folder), and "Open" for files the
// program reads, starting in a given folder.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

struct SaveFileChoice {
    const wchar_t* title;       // also how tests find the dialog
    const wchar_t* file_name;   // proposed name, e.g. "services.csv"
    const wchar_t* filter;      // pairs of "label\0pattern\0", ending "\0"
    const wchar_t* default_ext; // added when the user types none, e.g. "csv"
};

// The chosen path, asking before an existing file is replaced; nothing when
// the user cancels.
std::optional<std::wstring> choose_file_to_save(HWND owner, const SaveFileChoice& choice);

struct OpenFileChoice {
    const wchar_t* title;
    const wchar_t* filter; // pairs of "label\0pattern\0", ending "\0"
    std::wstring initial_folder;
};

// The chosen existing file; nothing when the user cancels.
std::optional<std::wstring> choose_file_to_open(HWND owner, const OpenFileChoice& choice);
