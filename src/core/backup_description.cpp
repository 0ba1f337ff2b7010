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

// A REG_SZ's text: UTF-16LE up to its first NUL.
std::wstring text_of(const RegFileValue& value) {
    std::wstring text;
    for (size_t at = 0; at + 1 < value.data.size(); at += 2) {
        const wchar_t unit = static_cast<wchar_t>(value.data[at] | value.data[at + 1] << 8);
        if (unit == 0)
            break;
        text += unit;
    }
    return text;
}

std::wstring display_name_in(const RegFile& file, const std::wstring& service) {
    const RegFileSection* section =
        find_section(file, std::wstring(SERVICES_SECTION_PREFIX) + service);
    if (!section)
        return L"";
    const RegFileValue* value = find_value(*section, L"DisplayName");
    if (!value || value->removed || value->type != reg_type::sz)
        return L"";
    std::wstring text = text_of(*value);
    return text.starts_with(L'@') ? L"" : text;
}

} // namespace

std::wstring service_words(const BackupContents& contents) {
    if (!contents.one_service)
        return L"";
    return contents.display_name.empty() ? contents.one_service->service : contents.display_name;
}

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
        contents.display_name = display_name_in(file, contents.one_service->service);
    } else if (contents.start_types.size() > 1) {
        contents.holds = L"start types of " + counted_services(contents.start_types.size());
    } else {
        contents.holds = sections_text(file);
    }
    return contents;
}
