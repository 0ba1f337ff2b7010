// A value exactly as the registry holds it (a StoredValue: type code and
// bytes), read, put back and removed: what undo and restore need, where the
// typed reads of registry_access turn data into text or numbers.
#pragma once

#include "core/computer.h"
#include "system/computer_roots.h"

#include "registry_data/registry_path.h"
#include "registry_data/value_target.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using NamedRawValue = NamedStoredValue;

// The value, or nothing when the key has no value of that name; throws
// SystemError when the key cannot be opened or the value cannot be read.
std::optional<StoredValue> read_raw_value(std::wstring_view path_text, std::wstring_view value_name,
                                          PathEnds ends = PathEnds::trimmed,
                                          const ComputerRoots& roots = local_roots());
// Sets the value to exactly this type and these bytes; throws SystemError.
void write_raw_value(std::wstring_view path_text, std::wstring_view value_name,
                     const StoredValue& value, PathEnds ends = PathEnds::trimmed,
                     const ComputerRoots& roots = local_roots());
// Removes the value; throws SystemError (also when it does not exist).
void delete_registry_value(std::wstring_view path_text, std::wstring_view value_name,
                           PathEnds ends = PathEnds::trimmed,
                           const ComputerRoots& roots = local_roots());
// Every value of the key in enumeration order; nothing when the key does not
// exist; throws SystemError on other failures.
std::vector<NamedRawValue> read_all_raw_values(std::wstring_view path_text,
                                               PathEnds ends = PathEnds::trimmed,
                                               const ComputerRoots& roots = local_roots());
// The value of an open key (opened with KEY_QUERY_VALUE), or nothing when it
// has no value of that name; throws SystemError.
std::optional<StoredValue> raw_value_of_open_key(HKEY key, std::wstring_view name);
// Every value of an open key (opened with KEY_QUERY_VALUE) in enumeration
// order, one registry call per value; throws SystemError.
std::vector<NamedRawValue> raw_values_of_open_key(HKEY key);
// True when the key can be opened for reading.
bool key_exists_at(std::wstring_view path_text, PathEnds ends = PathEnds::trimmed,
                   const ComputerRoots& roots = local_roots());

// Sets and removes these values of one key through roots, creating the key
// when it is missing: an import that needs no reg tool. A value to remove that
// is not there is no failure. Throws SystemError at the first that fails.
void import_values(std::wstring_view path_text, const std::vector<ImportedValue>& values,
                   const ComputerRoots& roots);
