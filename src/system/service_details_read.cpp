#include "system/service_details_read.h"

#include "core/start_type_in_effect.h"
#include "registry_data/errors.h"
#include "system/manager_start_type.h"
#include "system/registry_access.h"
#include "system/service_triggers_read.h"
#include "system/start_type_names.h"
#include "system/system_error.h"

#include <windows.h>

#include <array>
#include <string>
#include <vector>

namespace {

// A value's type and bytes; nothing when the key has no such value.
std::optional<StoredValue> raw_value_of(HKEY key, const wchar_t* name) {
    std::vector<std::uint8_t> bytes(256);
    for (;;) {
        DWORD type = REG_NONE;
        DWORD size = static_cast<DWORD>(bytes.size());
        const LONG status = RegQueryValueExW(key, name, nullptr, &type, bytes.data(), &size);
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

std::vector<NamedStoredValue> values_named(HKEY key, std::initializer_list<const wchar_t*> names) {
    std::vector<NamedStoredValue> values;
    for (const wchar_t* name : names)
        if (std::optional<StoredValue> value = raw_value_of(key, name))
            values.push_back({name, std::move(*value)});
    return values;
}

// Every value of the service's own key, in the registry's order.
std::vector<NamedStoredValue> all_values_of(HKEY key) {
    std::vector<NamedStoredValue> values;
    std::array<wchar_t, 16384> name{}; // the longest value name the registry allows
    for (DWORD index = 0;; ++index) {
        DWORD length = static_cast<DWORD>(name.size());
        const LONG status =
            RegEnumValueW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status != ERROR_SUCCESS)
            continue; // a value that cannot be named cannot be shown either
        const std::wstring value_name(name.data(), length);
        if (std::optional<StoredValue> value = raw_value_of(key, value_name.c_str()))
            values.push_back({value_name, std::move(*value)});
    }
    return values;
}

// What every service says about dependencies, from one pass over the services key.
std::vector<ServiceLinks> read_all_links(const ComputerRoots& roots) {
    std::vector<ServiceLinks> all;
    for_each_service_key(roots, [&](const std::wstring& service, HKEY key) {
        all.push_back(service_links_from_values(
            service, values_named(key, {L"Group", L"DependOnService", L"DependOnGroup"})));
    });
    return all;
}

// The manager's state and process id (SERVICE_STATUS_PROCESS, from
// QueryServiceStatusEx; Microsoft Learn, "QueryServiceStatusEx function").
void add_manager_answer(ServiceDetails& details, const ComputerRoots& roots) {
    const SharedScHandle manager = open_service_manager(roots, SC_MANAGER_CONNECT);
    if (!manager)
        return;
    const unique_sc_handle service(
        OpenServiceW(manager.get(), details.key_name.c_str(), SERVICE_QUERY_STATUS));
    if (!service)
        return;
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    if (!QueryServiceStatusEx(service.get(), SC_STATUS_PROCESS_INFO,
                              reinterpret_cast<BYTE*>(&status), sizeof(status), &needed))
        return;
    details.state = static_cast<ServiceState>(status.dwCurrentState);
    details.process_id = status.dwProcessId;
    details.controls_accepted = status.dwControlsAccepted;
}

} // namespace

std::optional<ServiceDetails> read_service_details(std::wstring_view service,
                                                   const ComputerRoots& roots) {
    if (service.empty() || service.find(L'\\') != std::wstring_view::npos)
        return std::nullopt;
    unique_hkey key;
    try {
        key = open_service_key(roots, service, KEY_READ);
    } catch (const SystemError& error) {
        if (error.code() == ERROR_FILE_NOT_FOUND)
            return std::nullopt;
        throw;
    }
    const std::wstring name(service);
    ServiceDetails details =
        service_details_from_values(name, all_values_of(key.get()), read_all_links(roots));
    details.triggers = has_start_triggers(service, roots);
    if (std::optional<std::vector<ServiceTrigger>> triggers = read_service_triggers(service, roots))
        details.trigger_list = std::move(*triggers);
    else
        details.trigger_list_unreadable = details.triggers;
    add_manager_answer(details, roots);
    try {
        details.in_manager = query_manager_start_type(name, roots);
    } catch (const AppError&) {
        // A manager that cannot be asked leaves the registry's word alone.
    }
    if (details.in_manager)
        details.delayed = delayed_as_judged(details.in_manager->delayed, details.delayed);
    return details;
}
