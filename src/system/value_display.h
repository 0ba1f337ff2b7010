// A registry value as the program shows it: "4 - Disabled (REG_DWORD)" for a
// Start value, "{data} ({type})" otherwise. The window's "Current value:"
// line and the console's `get` show the same text.
#pragma once

#include "system/registry_access.h"

#include <string>
#include <string_view>

// "REG_DWORD", otherwise "Registry type {code}".
std::wstring registry_type_label(DWORD type);
// The data with its start label when the value is a numeric Start, then the type.
std::wstring shown_value_text(std::wstring_view value_name, const RegValue& value);

// The system says "file not found" for a missing key and a missing value
// alike: the message with a sentence saying which one is missing, and where.
std::wstring explain_read_failure(const std::wstring& message, unsigned long system_code,
                                  const std::wstring& path, const std::wstring& name);
