// Opening the folder that holds the .reg backups.
#pragma once

#include <windows.h>

// Creates Desktop\RegistryBackups if it is missing and opens it in the shell;
// a failure shows "Could not open folder" with the reason.
void open_backups_folder(HWND owner);
