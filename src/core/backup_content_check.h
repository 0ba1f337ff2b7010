// Whether a .reg backup holds its key's data exactly: every value's name, type
// and bytes in the key's section, compared with a read of the key. The reg
// tool's export writes some values lossily (a REG_SZ of odd length, one with
// a NUL inside, a REG_MULTI_SZ without its final NUL come out as other
// strings); such a backup is never called verified as it stands, and the
// program writes the key's section itself with exact hex(N): lines. Pure:
// the caller parses the file and reads the key.
#pragma once

#include "registry_data/reg_file.h"
#include "registry_data/value_target.h"

#include <optional>
#include <string>
#include <vector>

// One value the file and the key do not hold alike.
struct BackupValueMismatch {
    std::wstring name;                  // as the key (or, for a value it lacks, the file) names it
    std::optional<StoredValue> in_file; // nothing: the section has no such value
    std::optional<StoredValue> in_key;  // nothing: the key holds no such value now
};

// Every value of the key that the section does not hold with the same type
// and bytes, then every value the section holds that the key does not; names
// compare by the registry's rule, and of two lines for one name the later one
// counts, as an import applies them. Empty: the section holds the key exactly.
std::vector<BackupValueMismatch>
backup_content_mismatches(const RegFileSection& section,
                          const std::vector<NamedStoredValue>& values_now);

// "the value OddSz is 7 bytes of REG_SZ in the key and 6 bytes of REG_SZ in
// the file" for the first mismatch, and how many more there are.
std::wstring backup_mismatch_text(const std::vector<BackupValueMismatch>& mismatches);

// Whether the mismatches are what a lossy export makes: the section names
// exactly the key's values and only some of their data differs. A section
// that lacks a value of the key, or holds one the key lacks, is no export of
// this key as it is: it is refused, not written again.
bool only_data_differs(const std::vector<BackupValueMismatch>& mismatches);

// The section's values replaced by the key's values, in the key's order,
// each with its exact type and bytes (the writer puts anything a quoted
// string or dword: would not bring back as hex(N): bytes).
void hold_values_exactly(RegFileSection& section, const std::vector<NamedStoredValue>& values_now);

// Whether the reg tool's import brings the value back with exactly these
// bytes. Under Wine 8 it does not for a string type whose bytes do not end in
// the terminator the type needs (measured: a REG_SZ of 7 bytes came back as
// 9, a REG_MULTI_SZ of 6 bytes without its final NUL as 8); such values are
// written with RegSetValueExW instead, which stores any bytes as given.
bool import_carries_exactly(const StoredValue& value);
