#include "core/backup_description.h"
#include "text/counted_noun.h"

#include "core/restore_plan.h"
#include "registry_data/errors.h"
#include "registry_data/reg_file.h"
#include "registry_data/start_types.h"

namespace {

std::wstring sections_text(const RegFile& file) {
    const RestoreFileContents contents = classify_restore_file(file);
    switch (contents.kind) {
    case RestoreFileKind::one_key:
        return contents.section->key;
    case RestoreFileKind::key_deletions:
        return L"deletion of " + counted(contents.deleted_keys.size(), L"key", L"keys");
    case RestoreFileKind::several_keys:
        return counted(contents.section_count, L"registry key", L"registry keys");
    case RestoreFileKind::no_key:
        break;
    }
    return L"no registry key";
}

} // namespace

std::wstring start_number_text(std::uint32_t start) {
    const std::optional<std::wstring_view> label = start_label(WholeNumber::from_unsigned(start));
    return std::to_wstring(start) + L" (" + std::wstring(label.value_or(L"Unknown")) + L")";
}

BackupContents describe_backup_file(std::string_view bytes) {
    BackupContents contents;
    RegFile file;
    try {
        file = parse_reg_file_bytes(bytes);
    } catch (const AppError& error) {
        contents.holds = L"not readable: " + error.message();
        return contents;
    }
    try {
        contents.start_types = read_start_types_reg(bytes);
    } catch (const AppError&) {
        // No start type, or one an import would delete: described by its keys.
    }
    if (contents.start_types.size() == 1) {
        contents.one_service = contents.start_types.front();
        contents.holds =
            std::wstring(SERVICES_SECTION_PREFIX) + contents.start_types.front().service;
    } else if (contents.start_types.size() > 1) {
        contents.holds = L"start types of " + counted_services(contents.start_types.size());
    } else {
        contents.holds = sections_text(file);
    }
    return contents;
}
