// A backup file made to hold its key's data exactly: where the reg tool's
// export wrote a value lossily, the key's section is written again by this
// program with every value's exact type and bytes.
#pragma once

#include "system/computer_roots.h"

#include "registry_data/reg_file.h"
#include "registry_data/registry_path.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The section of the exported key in the file: the long root name and the
// subkey as given (the reg tool drops a trailing separator); null when absent.
const RegFileSection* exported_section(const RegFile& file, const RegistryLocation& location);

// Every value of the key now, for the comparison with its backup, in one
// RegEnumValueW call per value; throws AppError naming what went wrong (a
// backup that cannot be compared is not verified).
std::vector<NamedStoredValue> values_to_compare(std::wstring_view path_text, PathEnds ends,
                                                const ComputerRoots& roots);

// The file's bytes again with the key's section holding every value of the
// key (`now`, as values_to_compare reads it) with its exact type and bytes;
// nothing when they hold it exactly already. Only data may differ: when the
// section lacks a value of the key or holds one the key lacks, the export
// is not the key's, and AppError says which value differs. The other
// sections stay as the file holds them.
std::optional<std::string> exact_backup_bytes(const std::string& bytes,
                                              std::wstring_view path_text, PathEnds ends,
                                              const std::vector<NamedStoredValue>& now);
// Throws AppError saying which value differs when the bytes do not hold the
// key's section exactly as `now`.
void check_holds_key_exactly(const std::string& bytes, std::wstring_view path_text, PathEnds ends,
                             const std::vector<NamedStoredValue>& now);
