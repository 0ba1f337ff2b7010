#include "system/current_start_types.h"
#include "system/computer_roots.h"

#include "registry_data/errors.h"
#include "system/registry_access.h"
#include "system/service_key_walk.h"
#include "system/service_scan.h"

#include <windows.h>

namespace {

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
    const std::optional<unique_hkey> service = open_walked_key(services, name, KEY_QUERY_VALUE);
    if (!service)
        return std::nullopt; // removed since the walk, or refused: left out
    CurrentStartType entry{name, read_start_number(service->get(), L"Start"), std::nullopt};
    if (entry.start == static_cast<std::uint32_t>(AUTOMATIC_START))
        entry.delayed_autostart = read_start_number(service->get(), L"DelayedAutostart");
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
    std::vector<CurrentStartType> result;
    std::wstring name;
    walk_service_keys(services.get(), [&](const EnumeratedServiceKey& key) {
        name.assign(key.name);
        const std::shared_ptr<const SnapshotEntry> entry =
            snapshot ? snapshot->find(name) : nullptr;
        if (entry && entry->holds_at(key.last_write)) {
            result.push_back(from_snapshot(name, *entry));
        } else if (std::optional<CurrentStartType> read = read_one(services.get(), name)) {
            result.push_back(std::move(*read));
        }
        return true;
    });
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
