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

// Every value of the key now, for the comparison with its backup; throws
// AppError naming the key when it cannot be read (a backup that cannot be
// compared is not verified).
std::vector<NamedStoredValue> values_to_compare(std::wstring_view path_text, PathEnds ends,
                                                const ComputerRoots& roots);

// When the file's section of the key names the key's values but does not
// hold their data exactly (only_data_differs), rewrites the file with that
// section's values as the key holds them now (the other sections as the file
// holds them); true when it did. A file that
// cannot be read or lacks the section is left for the check to refuse.
// Throws AppError when a value cannot be written into .reg text at all.
bool make_backup_exact(const std::wstring& file_path, std::wstring_view path_text, PathEnds ends,
                       const ComputerRoots& roots);
