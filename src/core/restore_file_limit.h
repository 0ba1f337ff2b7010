// How large a file may be that the program reads to put something back: a
// key's backup to restore, or a start-type file to apply or compare. Such a
// file is read whole and every value of it is compared and listed, so a file
// far beyond any real backup would keep the program busy for minutes.
#pragma once

#include <cstdint>
#include <string>

// 8 MiB. The reg tool's export of one service key is a few kilobytes, and a
// start-type file of every service of a large server (about 1,000 services,
// a line each) is about 100 KB. Even a key with thousands of values and long
// multi-string data stays below a megabyte, so this leaves room for a key
// eight times that, while reading, comparing and importing the largest file
// allowed still takes seconds, not minutes.
inline constexpr std::uint64_t RESTORE_FILE_MAX_BYTES = 8ull * 1024 * 1024;

// "The file F is 50.1 MB; this program reads files of at most 8 MB to put
// back (a backup of one key is far smaller). Nothing was read or written."
std::wstring restore_file_too_large_text(const std::wstring& file, std::uint64_t size);

// A size as a person reads it, rounded up: "812 bytes", "40 KB", "50.1 MB"
// (1 KB = 1024 bytes).
std::wstring file_size_text(std::uint64_t size);
