// Registry path notation: every path the user types goes through
// normalize_registry_path before any key is opened.
#pragma once

#include <array>
#include <string>
#include <string_view>

// The five predefined roots; registry_access.h maps them to HKEY handles.
enum class RegistryRoot { LocalMachine, CurrentUser, ClassesRoot, Users, CurrentConfig };

struct RootAlias {
    std::wstring_view alias;
    RegistryRoot root;
    std::wstring_view short_name;
};

extern const std::array<RootAlias, 10> ROOT_ALIASES;

struct RegistryLocation {
    RegistryRoot root;
    std::wstring subkey;     // below the root, as typed; empty for the root alone
    std::wstring root_short; // "HKLM", "HKCU", "HKCR", "HKU" or "HKCC"
};

inline constexpr std::wstring_view INVALID_PATH_MESSAGE =
    L"Invalid registry path. Use a path such as:\n"
    L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Spooler";

// How a path is read: a typed path is trimmed and its slashes become
// backslashes; a path that a table selection wrote names one key exactly, so
// a key named with a trailing blank, a no-break space or a slash stays that key.
enum class PathEnds { trimmed, exact };

// Throws ValidationError(INVALID_PATH_MESSAGE) when no root matches.
RegistryLocation normalize_registry_path(std::wstring_view path_text,
                                         PathEnds ends = PathEnds::trimmed);
