// Stand-ins for Windows' own DLLs that hold service names: small string-table
// DLLs built beside the test programs (tests/resource_dll), copied into the
// prefix's system32 under Windows' file names so that a reference such as
// "@%systemroot%\system32\spoolsv.exe,-1" resolves as it does on Windows.
#pragma once

#include <string>
#include <vector>

enum class TextDll {
    spooler, // spoolsv.exe -1, -2 (Spooler) and wuaueng.dll -105, -106 (wuauserv)
    regsvc,  // regsvc.dll -1, -2 (RemoteRegistry)
};

// Copies the stand-in into C:\windows\system32 under file_name (replacing a
// file of that name), and has Wine load that file rather than a module of its
// own by the name; fails the running test when it cannot.
void install_text_dll(TextDll dll, const std::wstring& file_name);
// spoolsv.exe, wuaueng.dll and regsvc.dll, each with Windows' English texts.
// Replacing Wine's own spoolsv.exe is harmless in a test prefix: nothing
// starts the spooler there, and the file is only read as data.
void install_windows_text_stand_ins();
