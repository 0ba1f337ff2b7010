// A stored value as people read it, and as a number where it spells one:
// what the log, the questions and the table show of registry data.
#pragma once

#include "registry_data/value_target.h"
#include "registry_data/start_types.h"

#include <optional>
#include <string>

// Numbers in decimal, texts up to their first NUL, lists as "a", "b", other
// data as hex bytes ("0a 1f").
std::wstring stored_value_text(const StoredValue& value);
// The text cut to at most max_chars (the last one "…").
std::wstring stored_value_text(const StoredValue& value, size_t max_chars);
// The text cut to 40, or "(no value)" for a missing value.
std::wstring held_text(const std::optional<StoredValue>& value);
// A DWORD or QWORD as it is; text (or bytes read as ASCII text) when it spells
// a whole number; nothing otherwise.
std::optional<WholeNumber> stored_whole_number(const StoredValue& value);
// The registry's own name of a value type ("REG_SZ", "REG_EXPAND_SZ", ...,
// "REG_RESOURCE_REQUIREMENTS_LIST"), as the questions, the log and the
// console name the kind of data; "registry type 12" for a number the
// registry gives no name (Microsoft Learn, "Registry Value Types").
std::wstring stored_type_name(std::uint32_t type);
// Bytes as two lower-case hex digits each, separated by blanks: "04 00 00 00".
std::wstring hex_bytes(const std::vector<std::uint8_t>& bytes);
