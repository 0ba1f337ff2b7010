#include "system/current_start_types.h"
#include "system/computer_roots.h"

#include "registry_data/errors.h"
#include "system/registry_access.h"
#include "system/service_scan.h"

#include <windows.h>

#include <array>

namespace {

std::uint64_t ticks_of(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

std::optional<std::uint32_t> dword_of(const std::optional<WholeNumber>& number) {
    return number ? number->to_dword() : std::nullopt;
}

// A plain DWORD costs one call; anything else is read as the scan reads it,
// so that a warm and a cold read agree.
std::optional<std::uint32_t> read_start_number(HKEY key, const wchar_t* name) {
    DWORD type = REG_NONE;
    std::uint32_t value = 0;
    DWORD size = sizeof(value);
    const LONG status =
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    if (status == ERROR_FILE_NOT_FOUND)
        return std::nullopt;
    if (status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(value))
        return value;
    return dword_of(query_dword_safe(key, name));
}

std::optional<CurrentStartType> read_one(HKEY services, const std::wstring& name) {
    unique_hkey service;
    try {
        service = open_registry_key(services, name, KEY_QUERY_VALUE);
    } catch (const SystemError&) {
        return std::nullopt;
    }
    CurrentStartType entry{name, read_start_number(service.get(), L"Start"), std::nullopt};
    if (entry.start == static_cast<std::uint32_t>(AUTOMATIC_START))
        entry.delayed_autostart = read_start_number(service.get(), L"DelayedAutostart");
    return entry;
}

CurrentStartType from_snapshot(const std::wstring& name, const SnapshotEntry& entry) {
    return CurrentStartType{name, dword_of(entry.values.start),
                            dword_of(entry.values.delayed_autostart)};
}

} // namespace

std::vector<CurrentStartType> read_current_start_types(const ServiceSnapshot* snapshot,
                                                       const ComputerRoots& roots) {
    const unique_hkey services = open_services_key(roots, KEY_READ);
    const DWORD count = count_subkeys(services.get());
    std::vector<CurrentStartType> result;
    result.reserve(count);
    std::array<wchar_t, KEY_NAME_CHARS> buffer;
    std::wstring name;
    for (DWORD index = 0; index < count; ++index) {
        DWORD length = static_cast<DWORD>(buffer.size());
        FILETIME written{};
        const LONG status = RegEnumKeyExW(services.get(), index, buffer.data(), &length, nullptr,
                                          nullptr, nullptr, &written);
        if (status == ERROR_NO_MORE_ITEMS)
            break; // a service was removed meanwhile
        if (status != ERROR_SUCCESS)
            throw_system_error(status);
        name.assign(buffer.data(), length);
        const std::shared_ptr<const SnapshotEntry> entry =
            snapshot ? snapshot->find(name) : nullptr;
        if (entry && entry->holds_at(ticks_of(written))) {
            result.push_back(from_snapshot(name, *entry));
        } else if (std::optional<CurrentStartType> read = read_one(services.get(), name)) {
            result.push_back(std::move(*read));
        }
    }
    return result;
}

std::vector<CurrentStartType> read_named_start_types(const std::vector<std::wstring>& names,
                                                     const ComputerRoots& roots) {
    const unique_hkey services = open_services_key(roots, KEY_READ);
    std::vector<CurrentStartType> result;
    for (const std::wstring& name : names) {
        if (name.empty() || name.find(L'\\') != std::wstring::npos)
            continue; // not the name of a service key
        unique_hkey service;
        try {
            service = open_registry_key(services.get(), name, KEY_QUERY_VALUE);
        } catch (const SystemError&) {
            continue;
        }
        result.push_back(CurrentStartType{name, read_start_number(service.get(), L"Start"),
                                          read_start_number(service.get(), L"DelayedAutostart")});
    }
    return result;
}
