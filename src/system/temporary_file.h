// Files of this process's own in the temporary folder, deleted when their
// owner ends: the services export that backups are cut from, and the text a
// restore hands to the reg tool.
#pragma once

#include "handles/unique_resource.h"

#include <string>

// A new, empty file with a name of its own (GetTempFileNameW with prefix, at
// most three characters, in GetTempPathW's folder); throws SystemError.
unique_temporary_file new_temporary_file(const wchar_t* prefix);
// A new file holding text as UTF-16LE after a byte order mark: the form the reg
// tool reads a .reg file in. Throws SystemError, and leaves no file then.
unique_temporary_file temporary_file_with_text(const wchar_t* prefix, const std::wstring& text);
