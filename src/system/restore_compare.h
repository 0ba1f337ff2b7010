// A backup's one key compared with the registry now: what a restore would
// change, what it leaves alone, and afterwards whether it took.
#pragma once

#include "system/raw_value.h"
#include "registry_data/reg_file.h"

#include <optional>
#include <string>
#include <vector>

struct RestoreDifference {
    std::wstring name;
    std::optional<StoredValue> now;     // nothing: the key has no such value now
    std::optional<StoredValue> in_file; // nothing: the file removes the value ("name"=-)
};

struct RestorePreview {
    std::vector<RestoreDifference> differences;
    std::vector<std::wstring> left_alone; // in the key now, not named by the file
};

// The file's value as the registry would hold it after an import.
std::optional<StoredValue> file_value_data(const RegFileValue& value);

// Reads the section's key (a missing key has no values) and compares it with the section.
RestorePreview preview_restore(const RegFileSection& section);
// After an import: the values of the section whose data the key does not hold.
std::vector<std::wstring> values_not_restored(const RegFileSection& section);
