// ShellExecuteW with COM ready on the calling thread, as shell extensions that
// handle some verbs and addresses expect.
#pragma once

#include <windows.h>

#include <string>

// Returns ShellExecuteW's result: greater than 32 on success.
INT_PTR shell_execute(const wchar_t* verb, const std::wstring& file, const wchar_t* parameters);
// The Windows error code that a ShellExecuteW result of 32 or less stands for.
DWORD shell_result_error_code(INT_PTR result);
