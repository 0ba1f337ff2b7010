#include "system/exact_backup.h"

#include "core/backup_content_check.h"
#include "registry_data/errors.h"
#include "registry_data/reg_text_writer.h"
#include "system/backup_export.h"
#include "system/backup_file.h"
#include "system/raw_value.h"
#include "system/registry_access.h"
#include "system/system_error.h"

#include <windows.h>

namespace {

const RegFileSection& section_in(const RegFile& file, std::wstring_view path_text, PathEnds ends) {
    const RegFileSection* section =
        exported_section(file, normalize_registry_path(path_text, ends));
    if (!section)
        throw AppError(L"it holds no section of the key");
    return *section;
}

std::vector<BackupValueMismatch> mismatches_in(const std::string& bytes,
                                               std::wstring_view path_text, PathEnds ends,
                                               const std::vector<NamedStoredValue>& now) {
    const RegFile file = parse_reg_file_bytes(bytes);
    return backup_content_mismatches(section_in(file, path_text, ends), now);
}

[[noreturn]] void refuse(const std::vector<BackupValueMismatch>& mismatches) {
    throw AppError(L"it does not hold the key's data exactly: " + backup_mismatch_text(mismatches));
}

} // namespace

const RegFileSection* exported_section(const RegFile& file, const RegistryLocation& location) {
    std::wstring subkey = location.subkey;
    const RegFileSection* section =
        find_section(file, long_root_key_name(location.root_short, subkey));
    while (!section && !subkey.empty() && subkey.back() == L'\\') {
        subkey.pop_back(); // the tool drops a trailing separator
        section = find_section(file, long_root_key_name(location.root_short, subkey));
    }
    return section;
}

// One RegEnumValueW call per value (raw_values_of_open_key): a backup of a
// batch compares hundreds of keys, and every registry call is a round trip
// under Wine.
std::vector<NamedStoredValue> values_to_compare(std::wstring_view path_text, PathEnds ends,
                                                const ComputerRoots& roots) {
    try {
        const RegistryLocation location = normalize_registry_path(path_text, ends);
        const unique_hkey key = open_registry_key(root_key_handle(location.root, roots),
                                                  location.subkey, KEY_QUERY_VALUE);
        return raw_values_of_open_key(key.get());
    } catch (const AppError& error) {
        throw AppError(L"the key's values could not be read to compare with the file: " +
                       error.message());
    }
}

std::optional<std::string> exact_backup_bytes(const std::string& bytes, std::wstring_view path_text,
                                              PathEnds ends,
                                              const std::vector<NamedStoredValue>& now) {
    const std::vector<BackupValueMismatch> mismatches = mismatches_in(bytes, path_text, ends, now);
    if (mismatches.empty())
        return std::nullopt;
    if (!only_data_differs(mismatches))
        refuse(mismatches);
    RegFile file = parse_reg_file_bytes(bytes);
    const RegFileSection& found = section_in(file, path_text, ends);
    hold_values_exactly(file.sections[static_cast<size_t>(&found - file.sections.data())], now);
    return reg_file_bytes(file);
}

void check_holds_key_exactly(const std::string& bytes, std::wstring_view path_text, PathEnds ends,
                             const std::vector<NamedStoredValue>& now) {
    if (const std::vector<BackupValueMismatch> left = mismatches_in(bytes, path_text, ends, now);
        !left.empty())
        refuse(left);
}
