// The window's remembered settings as registry values of one key of this
// computer (HKEY_CURRENT_USER\Software\Virelak\Dorvanel for the program;
// tests give a key of their own).
#pragma once

#include "core/window_settings.h"

#include <string_view>

inline constexpr std::wstring_view WINDOW_SETTINGS_KEY = L"HKCU\\Software\\Virelak\\Dorvanel";

// The values as they are, unjudged; a missing key holds none. Throws
// SystemError when the key exists but cannot be read.
StoredWindowSettings read_window_settings(std::wstring_view key_path);
// Sets every value the settings hold and removes the others, creating the
// key when it is missing; throws SystemError.
void write_window_settings(std::wstring_view key_path, const StoredWindowSettings& settings);
