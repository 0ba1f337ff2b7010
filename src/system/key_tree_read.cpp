#include "system/key_tree_read.h"

#include "system/raw_value.h"
#include "system/registry_access.h"
#include "system/system_error.h"
#include "text/registry_name.h"

#include <cstddef>

#include <iterator>
#include <vector>

namespace {

// The key's own name as the registry stores it, whatever letter case it was
// opened by: a backup names the key as an export does. ZwQueryKey with
// KeyBasicInformation gives it ("If the call to this function occurs in user
// mode, you should use the name NtQueryKey", Microsoft Learn, "ZwQueryKey
// function (wdm.h)"; "KEY_BASIC_INFORMATION structure (wdm.h)": NameLength in
// bytes, the name not NUL-terminated). Nothing when it cannot be asked.
struct KeyBasicInformation {
    LARGE_INTEGER last_write_time;
    ULONG title_index;
    ULONG name_length;
    WCHAR name[1];
};
constexpr int KEY_BASIC_INFORMATION_CLASS = 0;
using NtQueryKeyCall = LONG(NTAPI*)(HANDLE, int, void*, ULONG, ULONG*);

NtQueryKeyCall nt_query_key() {
    static const NtQueryKeyCall call = [] {
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll ? reinterpret_cast<NtQueryKeyCall>(
                           reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryKey")))
                     : nullptr;
    }();
    return call;
}

std::optional<std::wstring> stored_key_name(HKEY key) {
    const NtQueryKeyCall query = nt_query_key();
    if (!query)
        return std::nullopt;
    // A key name is at most 255 characters (Microsoft Learn, "Registry Element Size Limits").
    alignas(KeyBasicInformation) unsigned char buffer[sizeof(KeyBasicInformation) + 512 * 2];
    ULONG length = 0;
    if (query(key, KEY_BASIC_INFORMATION_CLASS, buffer, sizeof(buffer), &length) < 0)
        return std::nullopt;
    const auto* info = reinterpret_cast<const KeyBasicInformation*>(buffer);
    if (offsetof(KeyBasicInformation, name) + info->name_length > sizeof(buffer))
        return std::nullopt;
    return std::wstring(info->name, info->name_length / sizeof(wchar_t));
}

// subkey with its last name as the key stores it, when the two differ only in case.
std::wstring with_stored_last_name(HKEY key, std::wstring_view subkey) {
    const size_t cut = subkey.find_last_of(L'\\');
    const std::wstring_view last = cut == std::wstring_view::npos ? subkey : subkey.substr(cut + 1);
    const std::optional<std::wstring> stored = stored_key_name(key);
    if (!stored || stored->size() != last.size() || !same_registry_name(*stored, last))
        return std::wstring(subkey);
    return std::wstring(subkey.substr(0, subkey.size() - last.size())) + *stored;
}

void add_tree(HKEY key, std::wstring_view root_short, const std::wstring& subkey, RegFile& file) {
    RegFileSection section;
    section.key = long_root_key_name(root_short, subkey);
    for (NamedStoredValue& value : raw_values_of_open_key(key))
        section.values.push_back(RegFileValue{std::move(value.name), false, value.value.type,
                                              std::move(value.value.bytes)});
    file.sections.push_back(std::move(section));
    for (const std::wstring& name : subkey_names(key, L"Could not list the subkeys to back up")) {
        const unique_hkey child =
            open_registry_key(key, name, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS);
        add_tree(child.get(), root_short, subkey + L"\\" + name, file);
    }
}

} // namespace

std::optional<RegFile> read_key_tree(HKEY root, std::wstring_view root_short,
                                     std::wstring_view subkey) {
    std::optional<unique_hkey> key =
        open_registry_key_if_present(root, subkey, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS);
    if (!key)
        return std::nullopt;
    RegFile file;
    add_tree(key->get(), root_short, with_stored_last_name(key->get(), subkey), file);
    return file;
}
