// The part of a restore the reg tool's import cannot carry exactly.
#pragma once

#include "system/computer_roots.h"

#include "core/computer.h"

#include <string>
#include <vector>

// After an import of the values' .reg text: writes each value that the
// import does not bring back byte for byte (import_carries_exactly) with
// RegSetValueExW, which stores the cbData bytes given. The registry holds
// such strings as they are: Microsoft Learn, "RegQueryValueExW function",
// warns that a string value read back is not guaranteed to be
// null-terminated, and "RegSetValueExW function" asks writers (not the
// registry) to end strings with their terminator.
// Throws SystemError at the first that fails.
void write_what_the_import_cannot_carry(const std::wstring& path,
                                        const std::vector<ImportedValue>& values,
                                        const ComputerRoots& roots);
