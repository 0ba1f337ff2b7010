// Opening the folder that holds the .reg backups.
#pragma once

#include <windows.h>

#include <string>

// Creates Desktop\RegistryBackups if it is missing and opens it in the shell;
// a failure shows "Could not open folder" with the reason.
void open_backups_folder(HWND owner);

// Opens Explorer on the file's folder with the file selected; a failure shows
// "Could not open folder" with the reason.
void show_file_in_folder(HWND owner, const std::wstring& file);
