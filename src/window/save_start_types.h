// Backups → "Save start types of all services…": one start-type file of every
// service in the backups folder, read back and verified, its name logged.
#pragma once

#include "core/computer.h"

#include <windows.h>

#include <functional>
#include <string_view>

// Saves the computer's start types into the usual backups folder, logs
// "Saved the start types of all N services: {file}" and says so in a box; a
// failure is logged and shown in an error box. Never throws.
void save_start_types_command(HWND owner, Computer& computer,
                              const std::function<void(std::wstring_view)>& log);
