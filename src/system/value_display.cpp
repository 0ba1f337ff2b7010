#include "system/value_display.h"

#include "core/change_texts.h"
#include "registry_data/errors.h"

namespace {

std::optional<WholeNumber> integer_data(const RegData& data) {
    if (const auto* dword = std::get_if<std::uint32_t>(&data))
        return WholeNumber::from_unsigned(*dword);
    if (const auto* qword = std::get_if<std::uint64_t>(&data))
        return WholeNumber::from_unsigned(*qword);
    return std::nullopt;
}

bool registry_key_exists(std::wstring_view path) {
    try {
        RegistryLocation location = normalize_registry_path(path);
        open_registry_key(root_key_handle(location.root), location.subkey, KEY_QUERY_VALUE);
        return true;
    } catch (const AppError&) {
        // No such path or key, or one that cannot be opened: the caller says
        // the key is missing.
        return false;
    }
}

} // namespace

std::wstring registry_type_label(DWORD type) {
    return type == REG_DWORD ? std::wstring(L"REG_DWORD")
                             : L"Registry type " + std::to_wstring(type);
}

std::wstring shown_value_text(std::wstring_view value_name, const RegValue& value) {
    const std::wstring text = reg_data_to_text(value.data);
    const std::wstring type = registry_type_label(value.type);
    std::optional<WholeNumber> number = integer_data(value.data);
    if (is_start_value_name(value_name) && number) {
        std::optional<std::wstring_view> label = start_label(*number);
        return text + L" - " + std::wstring(label ? *label : L"Unknown") + L" (" + type + L")";
    }
    return text + L" (" + type + L")";
}

std::wstring explain_read_failure(const std::wstring& message, unsigned long system_code,
                                  const std::wstring& path, const std::wstring& name) {
    if (system_code != ERROR_FILE_NOT_FOUND)
        return message;
    if (!registry_key_exists(path))
        return message + L" The key " + path + L" does not exist.";
    return message + L" The key " + path + L" has no value named \"" + name + L"\".";
}
