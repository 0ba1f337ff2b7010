// Exports a registry key to a .reg file with the system's reg tool.
#pragma once

#include <string>
#include <string_view>

inline constexpr std::wstring_view ROOT_EXPORT_MESSAGE =
    L"Refusing to export an entire registry root.";

// "{home}\Desktop\RegistryBackups", home from USERPROFILE or HOMEDRIVE+HOMEPATH.
std::wstring backup_folder();

// Returns the full path of the written file; throws AppError with a readable message.
std::wstring export_registry_backup(std::wstring_view path_text);
