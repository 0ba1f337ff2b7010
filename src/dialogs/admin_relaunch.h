// Relaunching the program with administrator rights, and the prompt that
// recommends it when the program starts without them.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// Hands the elevated start of program_path to the shell and returns the shell's
// result (greater than 32 means accepted). May throw AppError when the attempt
// fails before a result exists. Tests pass their own.
using ShellRunas = std::function<INT_PTR(const std::wstring& program_path)>;

// ShellExecuteW(nullptr, "runas", program_path, "", nullptr, SW_SHOWNORMAL).
INT_PTR shell_execute_runas(const std::wstring& program_path);
// Full path of the running program's own executable file.
std::wstring own_executable_path();

// True when the shell accepted the elevated start. A declined or failed start
// returns false silently; an error raised before a result shows "Restart failed".
bool relaunch_as_admin(HWND owner, const ShellRunas& runas);

enum class AdminPromptChoice { ContinueWithoutAdmin, RestartAsAdmin };

// The modal "Administrator Rights Recommended" dialog, centred over owner.
// Its close box counts as "Continue Without Admin".
AdminPromptChoice show_admin_prompt(HWND owner);
