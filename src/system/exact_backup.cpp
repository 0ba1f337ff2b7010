#include "system/exact_backup.h"

#include "core/backup_content_check.h"
#include "registry_data/errors.h"
#include "registry_data/reg_text_writer.h"
#include "system/backup_export.h"
#include "system/backup_file.h"
#include "system/raw_value.h"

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

std::vector<NamedStoredValue> values_to_compare(std::wstring_view path_text, PathEnds ends,
                                                const ComputerRoots& roots) {
    try {
        return read_all_raw_values(path_text, ends, roots);
    } catch (const AppError& error) {
        throw AppError(L"the key's values could not be read to compare with the file: " +
                       error.message());
    }
}

bool make_backup_exact(const std::wstring& file_path, std::wstring_view path_text, PathEnds ends,
                       const ComputerRoots& roots) {
    RegFile file;
    std::vector<NamedStoredValue> now;
    const RegFileSection* found = nullptr;
    try {
        file = parse_reg_file_bytes(read_whole_file(file_path));
        found = exported_section(file, normalize_registry_path(path_text, ends));
        if (!found)
            return false;
        now = read_all_raw_values(path_text, ends, roots);
    } catch (const AppError&) {
        return false; // the check that follows names what is wrong
    }
    if (!only_data_differs(backup_content_mismatches(*found, now)))
        return false;
    RegFileSection& section = file.sections[static_cast<size_t>(found - file.sections.data())];
    hold_values_exactly(section, now);
    write_whole_file(file_path, reg_file_bytes(file));
    return true;
}
