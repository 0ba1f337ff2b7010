// Readable messages for failures the window reports.
#pragma once

#include <windows.h>

#include <string>

// Inside a catch block: the message of the exception being handled (an
// AppError's own text, otherwise what() read as UTF-8).
std::wstring current_failure_message();
// The system's message for a Windows error code.
std::wstring windows_error_message(DWORD code);
