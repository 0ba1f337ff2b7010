// Whole files written from bytes held in memory (CSV, templates, start types).
#pragma once

#include <string>
#include <string_view>

// Creates or replaces the file with exactly these bytes. Throws AppError
// "Could not write {path}." when it cannot be created or written whole.
void write_file_bytes(const std::wstring& path, std::string_view bytes);
