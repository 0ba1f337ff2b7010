// Opening the folder that holds the .reg backups.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// Opens a folder in the shell; gives ShellExecuteW's result (greater than 32
// on success).
using FolderOpener = std::function<INT_PTR(const std::wstring& folder)>;

// Creates Desktop\RegistryBackups if it is missing and opens it in the shell
// (through `open`; empty: ShellExecuteW "open"). It is the profile's own
// Desktop folder, also where the shell's Desktop is elsewhere (OneDrive,
// redirection): the folder the backups are in. A failure shows "Could not
// open folder" with the reason.
void open_backups_folder(HWND owner, const FolderOpener& open = {});

// Opens Explorer on the file's folder with the file selected; a failure shows
// "Could not open folder" with the reason.
void show_file_in_folder(HWND owner, const std::wstring& file);
