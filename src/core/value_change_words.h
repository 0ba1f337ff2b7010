// How a preview shows one value that a restore changes: "now → in the file".
// Where the texts alone would hide the change (they look equal, or a side's
// bytes are not what its text says: a REG_SZ of odd length, a NUL inside,
// no terminator), the sides are told as bytes: "OddSz: 7 → 6 bytes,
// REG_SZ". A DWORD or QWORD of another length already shows as hex bytes.
// Pure.
#pragma once

#include "registry_data/value_target.h"

#include <optional>
#include <string>
#include <string_view>

// Whether stored_value_text shows the value's bytes exactly: a string type
// of whole UTF-16 units ending in its terminator (a list: non-empty items
// and the final empty one) with no NUL before it; any other type shows as a
// number of its length or every byte as hex.
bool text_shows_bytes_exactly(const StoredValue& value);

// The part after "name: " of a preview line.
std::wstring value_change_words(std::wstring_view name, const std::optional<StoredValue>& now,
                                const std::optional<StoredValue>& in_file);

// What is in effect once a restore deletes a service's Start value: the
// Service Control Manager keeps the start type it uses now until Windows
// restarts: Microsoft Learn, "Start" (Windows 2000 registry reference),
// says the starting rules cannot be changed by editing this entry, only
// through ChangeServiceConfig, and that "There is no default value for this
// entry", so Windows documents no start type for a service without one.
std::wstring deleted_start_words(std::wstring_view service,
                                 const std::optional<std::uint32_t>& start_in_manager);
