// Imports a .reg file with the system's reg tool.
#pragma once

#include "system/child_process.h"

#include <string>

// "reg import FILE" with the system folder's reg.exe, within limits; throws
// AppError with the tool's message (or one naming the time limit).
void import_registry_file(const std::wstring& file_path, const ProcessLimits& limits = {});
