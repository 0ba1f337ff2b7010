// How the program tells a backup file it made itself: by its name. Every
// key backup this program writes (the reg tool's export, a batch's split
// export, its own writer for another computer) is named
// "{key_backup_safe_name of the key}_{yyyymmdd}_{hhmmss}[_N].reg"
// (backup_file_name), and the key is the one the file holds. A file named so
// for the key it holds counts as the program's own wherever it now lies
// (moved or copied, the name stays); any other file is one the program did
// not make. Pure text work.
#pragma once

#include <string_view>

// Whether the file name (no folder) is the name this program gives a backup
// of the key root_short\subkey: the safe name, "_", 8 digits, "_", 6 digits,
// perhaps "_" and an attempt number of 2 or more, then ".reg" in any case.
bool is_own_backup_name_of(std::wstring_view file_name, std::wstring_view root_short,
                           std::wstring_view subkey);

// The last part of a path: what follows its last "\" or "/".
std::wstring_view file_name_of(std::wstring_view path);
