// Operating-system failures turned into readable errors: the error number with
// the system's own message text.
#pragma once

#include <windows.h>

#include <string>

// The system's message for an error code, white space trimmed; empty when it has none.
std::wstring system_message_text(DWORD code);
// "Error {code}: {system text}", or "Error {code}" when the system has no text.
std::wstring describe_system_error(DWORD code);

// SystemError carrying the code and describe_system_error's text.
[[noreturn]] void throw_system_error(LONG code);
// The same, after what was being done: "{context}: Error {code}: {system text}".
[[noreturn]] void throw_system_error(DWORD code, const std::wstring& context);
