// Names for .reg backup files (pure text work).
#pragma once

#include <ctime>
#include <string>
#include <string_view>

// Runs of characters other than ASCII letters, digits, "_", "." and "-" become
// one "_"; a result longer than max_length keeps its last max_length characters.
std::wstring make_safe_filename(std::wstring_view text, size_t max_length = 120);

// The safe name of a backed-up key's file: make_safe_filename of
// "{root short name}_{subkey}" while that fits max_length. A longer one keeps
// its start (the root, the path and the start of the key's own name) and its
// end, joined by "..", so the file still says which hive and which service
// it holds.
std::wstring key_backup_safe_name(std::wstring_view root_short, std::wstring_view subkey,
                                  size_t max_length = 120);

// "%Y%m%d_%H%M%S", for example 20240131_235959.
std::wstring backup_timestamp(const std::tm& local_time);

// "{safe name}_{timestamp}.reg", or with "_2", "_3", ... before ".reg" for the
// attempt-th try (attempt 1 is the plain name) so an earlier backup is never lost.
std::wstring backup_file_name(std::wstring_view safe_name, std::wstring_view timestamp,
                              unsigned attempt);

// The path of the file `name` in `folder`: one separator between them whether
// or not the folder ends in one ("T:\" as well as "C:\Backups"); none after a
// drive alone ("T:" names that drive's current folder) or an empty folder.
std::wstring file_in_folder(std::wstring_view folder, std::wstring_view name);

// Whether a file name ends in ".reg", in any case of its ASCII letters.
bool has_reg_extension(std::wstring_view name);
