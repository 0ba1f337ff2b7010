// Linux programs run from a Wine test (Wine starts them given by their Z:
// path): how the tests make Linux symbolic links, which Windows programs in
// the prefix see as folders with the reparse-point attribute.
#pragma once

#include <string>

// The Linux path of a Windows path in the prefix; empty when Wine gives none.
std::string unix_path(const std::wstring& path);
// Runs a Linux program with a command line and waits for it (2 minutes at most).
bool run_linux(const std::wstring& program, std::wstring arguments);
// Starts a Linux program without waiting for it; false when it cannot start.
bool start_linux(const std::wstring& program, std::wstring arguments);
// ASCII Linux text as wide text, for command lines.
std::wstring widened(const std::string& text);
