// A registry value as the program shows it: "4 - Disabled (REG_DWORD)" for a
// Start value, "{data} ({type})" otherwise. The window's "Current value:"
// line and the console's `get` show the same text.
#pragma once

#include "registry_data/value_target.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The window's type label: "REG_DWORD", otherwise "Registry type {code}".
std::wstring registry_type_label(std::uint32_t type);

// The data with its start label when the value is a numeric Start, then the
// window's type label: the "Current value:" line.
std::wstring shown_value_text(std::wstring_view value_name, const StoredValue& value);
// The same line with the registry's own type name ("C:\x.exe (REG_SZ)"), as
// the console program, speaking to scripts and reg.exe users, names it.
std::wstring value_text_with_type_name(std::wstring_view value_name, const StoredValue& value);

// The number a DWORD or QWORD holds; nothing for any other value.
std::optional<std::uint64_t> integer_of(const StoredValue& value);
