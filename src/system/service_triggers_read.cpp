#include "system/service_triggers_read.h"

#include "registry_data/errors.h"
#include "system/registry_access.h"

#include <windows.h>

#include <array>
#include <cstddef>
#include <string>

namespace {

// Debian's MinGW-w64 winsvc.h has the trigger constants but not these
// structures: declared here as Microsoft Learn gives them ("SERVICE_TRIGGER_INFO
// structure", "SERVICE_TRIGGER structure", "SERVICE_TRIGGER_SPECIFIC_DATA_ITEM
// structure"), under names of their own so that a later header cannot clash.
struct DeclaredTriggerDataItem {
    DWORD dwDataType;
    DWORD cbData;
    PBYTE pData;
};
struct DeclaredTrigger {
    DWORD dwTriggerType;
    DWORD dwAction;
    GUID* pTriggerSubtype;
    DWORD cDataItems;
    DeclaredTriggerDataItem* pDataItems;
};
struct DeclaredTriggerInfo {
    DWORD cTriggers;
    DeclaredTrigger* pTriggers;
    PBYTE pReserved;
};

// The decoder reads the buffer by these offsets.
namespace layout = trigger_info_layout;
static_assert(sizeof(DeclaredTriggerInfo) == layout::info_size);
static_assert(offsetof(DeclaredTriggerInfo, pTriggers) == layout::info_triggers_at);
static_assert(sizeof(DeclaredTrigger) == layout::trigger_size);
static_assert(offsetof(DeclaredTrigger, pTriggerSubtype) == layout::trigger_subtype_at);
static_assert(offsetof(DeclaredTrigger, cDataItems) == layout::trigger_count_at);
static_assert(offsetof(DeclaredTrigger, pDataItems) == layout::trigger_items_at);
static_assert(sizeof(DeclaredTriggerDataItem) == layout::item_size);
static_assert(offsetof(DeclaredTriggerDataItem, pData) == layout::item_data_at);

// A value's type and bytes; nothing when it cannot be read.
std::optional<StoredValue> stored_value_of(HKEY key, const std::wstring& name) {
    std::vector<std::uint8_t> bytes(64);
    for (;;) {
        DWORD type = REG_NONE;
        DWORD size = static_cast<DWORD>(bytes.size());
        const LONG status =
            RegQueryValueExW(key, name.c_str(), nullptr, &type, bytes.data(), &size);
        if (status == ERROR_MORE_DATA) {
            bytes.resize(size);
            continue; // it grew between the calls
        }
        if (status != ERROR_SUCCESS)
            return std::nullopt;
        bytes.resize(size);
        return StoredValue{type, std::move(bytes)};
    }
}

std::vector<NamedStoredValue> values_of(HKEY key) {
    std::vector<NamedStoredValue> values;
    std::array<wchar_t, 16384> name{}; // the longest value name the registry allows
    for (DWORD index = 0;; ++index) {
        DWORD length = static_cast<DWORD>(name.size());
        const LONG status =
            RegEnumValueW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status != ERROR_SUCCESS)
            continue;
        std::wstring value_name(name.data(), length);
        if (std::optional<StoredValue> value = stored_value_of(key, value_name))
            values.push_back({std::move(value_name), std::move(*value)});
    }
    return values;
}

std::vector<std::wstring> subkey_names(HKEY key) {
    std::vector<std::wstring> names;
    std::array<wchar_t, 256> name{}; // key names are at most 255 characters
    for (DWORD index = 0;; ++index) {
        DWORD length = static_cast<DWORD>(name.size());
        const LONG status =
            RegEnumKeyExW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status == ERROR_SUCCESS)
            names.emplace_back(name.data(), length);
    }
    return names;
}

} // namespace

std::optional<std::vector<ServiceTrigger>> read_manager_triggers(std::wstring_view service,
                                                                 const ComputerRoots& roots) {
    const SharedScHandle manager = open_service_manager(roots, SC_MANAGER_CONNECT);
    if (!manager)
        return std::nullopt;
    const unique_sc_handle opened(
        OpenServiceW(manager.get(), std::wstring(service).c_str(), SERVICE_QUERY_CONFIG));
    if (!opened)
        return std::nullopt;
    // Asked for its size first (Microsoft Learn, "QueryServiceConfig2W
    // function": ERROR_INSUFFICIENT_BUFFER and the size in pcbBytesNeeded);
    // 8-byte words keep the structures' pointers aligned.
    DWORD needed = 0;
    if (QueryServiceConfig2W(opened.get(), SERVICE_CONFIG_TRIGGER_INFO, nullptr, 0, &needed) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < layout::info_size)
        return std::nullopt;
    std::vector<std::uint64_t> words((needed + 7) / 8);
    auto* start = reinterpret_cast<BYTE*>(words.data());
    if (!QueryServiceConfig2W(opened.get(), SERVICE_CONFIG_TRIGGER_INFO, start,
                              static_cast<DWORD>(words.size() * 8), &needed))
        return std::nullopt;
    const std::vector<std::uint8_t> bytes(start, start + words.size() * 8);
    return triggers_from_info_buffer(bytes, reinterpret_cast<std::uintptr_t>(start));
}

std::optional<std::vector<ServiceTrigger>> read_registry_triggers(std::wstring_view service,
                                                                  const ComputerRoots& roots) {
    unique_hkey key;
    try {
        key = open_service_key(roots, service, KEY_READ);
    } catch (const SystemError&) {
        return std::nullopt;
    }
    unique_hkey info;
    try {
        info = open_registry_key(key.get(), L"TriggerInfo", KEY_READ);
    } catch (const SystemError& error) {
        if (error.code() == ERROR_FILE_NOT_FOUND)
            return std::vector<ServiceTrigger>{}; // no TriggerInfo: no triggers
        return std::nullopt;
    }
    std::vector<std::wstring> names = subkey_names(info.get());
    sort_trigger_subkey_names(names);
    std::vector<ServiceTrigger> triggers;
    for (const std::wstring& name : names) {
        HKEY opened = nullptr;
        if (RegOpenKeyExW(info.get(), name.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
            return std::nullopt;
        const unique_hkey trigger(opened);
        triggers.push_back(trigger_from_subkey_values(values_of(trigger.get())));
    }
    return triggers;
}

std::optional<std::vector<ServiceTrigger>> read_service_triggers(std::wstring_view service,
                                                                 const ComputerRoots& roots) {
    if (std::optional<std::vector<ServiceTrigger>> answered = read_manager_triggers(service, roots))
        return answered;
    return read_registry_triggers(service, roots);
}
