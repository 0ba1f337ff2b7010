// A backup file made to hold its key's data exactly: where the reg tool's
// export wrote a value lossily, the key's section is written again by this
// program with every value's exact type and bytes.
#pragma once

#include "system/computer_roots.h"

#include "registry_data/reg_file.h"
#include "registry_data/registry_path.h"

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

// Makes sure the file's section of the key (which the caller has checked is
// there) holds every value of the key with its exact type and bytes. When it
// names the key's values but loses some of their data (only_data_differs),
// the file is written again with that section's values as the key holds them
// (the other sections as the file holds them) and read back. Throws AppError
// saying which value differs when the file cannot be made to hold the key.
void hold_key_exactly(const std::wstring& file_path, std::wstring_view path_text, PathEnds ends,
                      const ComputerRoots& roots);
