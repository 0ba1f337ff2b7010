// Reading a saved start-type file from disk, for every front end.
#pragma once

#include "core/start_type_file.h"

#include <string>
#include <vector>

// The start types a file holds: a security template when its name ends in
// .inf, a start-type .reg file otherwise. Throws AppError naming the file
// (FileTooLarge, saying the limit, beyond RESTORE_FILE_MAX_BYTES).
std::vector<ServiceStartType> read_start_type_file(const std::wstring& file);
