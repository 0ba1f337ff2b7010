#include "window/write_target.h"

#include "registry/errors.h"
#include "registry/registry_access.h"
#include "text/display_text.h"

namespace {

// Enough of the data to recognise it in a question box.
constexpr size_t SHOWN_DATA_LENGTH = 80;

std::wstring type_name(DWORD type) {
    switch (type) {
    case REG_NONE:
        return L"REG_NONE";
    case REG_SZ:
        return L"REG_SZ";
    case REG_EXPAND_SZ:
        return L"REG_EXPAND_SZ";
    case REG_BINARY:
        return L"REG_BINARY";
    case REG_DWORD:
        return L"REG_DWORD";
    case REG_MULTI_SZ:
        return L"REG_MULTI_SZ";
    case REG_QWORD:
        return L"REG_QWORD";
    default:
        return L"registry type " + std::to_wstring(type);
    }
}

bool has_line_break(const std::wstring& text) {
    return text.find_first_of(L"\r\n") != std::wstring::npos;
}

} // namespace

std::vector<std::wstring> write_target_warnings(const WriteTarget& target,
                                                bool created_is_unexpected) {
    std::vector<std::wstring> reasons;
    const std::wstring name_shown = shown_name(target.name);
    if (has_invisible_characters(target.path) || has_invisible_characters(target.name))
        reasons.push_back(L"The key path or value name holds invisible or control characters:\n" +
                          shown_name(target.path) + L"\\" + name_shown);
    try {
        RegistryLocation location = normalize_registry_path(target.path, target.ends);
        unique_hkey key =
            open_registry_key(root_key_handle(location.root), location.subkey, KEY_QUERY_VALUE);
        try {
            RegValue value = query_registry_value(key.get(), target.name);
            if (value.type != REG_DWORD)
                reasons.push_back(
                    L"The value " + name_shown + L" holds " + type_name(value.type) +
                    L" data, which the DWORD would replace:\n" +
                    shorten_for_display(reg_data_to_text(value.data), SHOWN_DATA_LENGTH));
        } catch (const SystemError& error) {
            if (error.code() == ERROR_FILE_NOT_FOUND && created_is_unexpected)
                reasons.push_back(L"The value " + name_shown +
                                  L" does not exist in this key; it would be created.");
        }
    } catch (const AppError&) {
        // An unknown root or a missing key: the write itself says so.
    }
    return reasons;
}

std::wstring write_target_question(const std::vector<std::wstring>& reasons) {
    std::wstring text = L"Please check the target of this write:";
    for (const std::wstring& reason : reasons)
        text += L"\n\n" + reason;
    return text + L"\n\nWrite anyway?";
}

std::wstring backup_cannot_carry(const WriteTarget& target) {
    if (!has_line_break(target.path) && !has_line_break(target.name))
        return {};
    return L"The key path or value name holds a line break, which a .reg backup file cannot hold "
           L"(importing it would restore nothing). No backup was made and nothing was written. "
           L"Untick \"Export .reg backup before writing\" to write without a backup.";
}
