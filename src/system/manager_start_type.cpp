#include "system/manager_start_type.h"
#include "system/computer_roots.h"

#include "system/service_control.h"
#include "core/in_effect_texts.h"
#include "core/manager_refusal.h"
#include "registry_data/errors.h"
#include "system/service_triggers_read.h"
#include "system/system_error.h"

#include <windows.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

ManagerOutcome refusal(DWORD code, ManagerSetting setting, std::uint32_t number) {
    return manager_outcome_of_error(code, setting, number, describe_system_error(code));
}

bool change_setting(SC_HANDLE service, ManagerSetting setting, std::uint32_t number) {
    if (setting == ManagerSetting::start_type)
        return ChangeServiceConfigW(service, SERVICE_NO_CHANGE, number, SERVICE_NO_CHANGE, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != FALSE;
    SERVICE_DELAYED_AUTO_START_INFO info{};
    info.fDelayedAutostart = number == 1 ? TRUE : FALSE;
    return ChangeServiceConfig2W(service, SERVICE_CONFIG_DELAYED_AUTO_START_INFO, &info) != FALSE;
}

// Nothing where the manager does not answer the delayed level (Wine).
std::optional<bool> delayed_flag(SC_HANDLE service) {
    SERVICE_DELAYED_AUTO_START_INFO info{};
    DWORD needed = 0;
    if (!QueryServiceConfig2W(service, SERVICE_CONFIG_DELAYED_AUTO_START_INFO,
                              reinterpret_cast<BYTE*>(&info), sizeof(info), &needed))
        return std::nullopt;
    return info.fDelayedAutostart != FALSE;
}

DWORD configured_start_type(SC_HANDLE service, const std::wstring& name) {
    // The configuration is at most 8 KB ("QueryServiceConfigW function
    // (winsvc.h)"): one call with room for it, each call a round trip to the
    // manager.
    std::vector<QUERY_SERVICE_CONFIGW> room(8192 / sizeof(QUERY_SERVICE_CONFIGW) + 1);
    DWORD needed = 0;
    if (QueryServiceConfigW(service, room.data(),
                            static_cast<DWORD>(room.size() * sizeof(QUERY_SERVICE_CONFIGW)),
                            &needed))
        return room[0].dwStartType;
    QueryServiceConfigW(service, nullptr, 0, &needed);
    if (needed == 0)
        throw_system_error(GetLastError(), L"Could not read the configuration of " + name);
    // QUERY_SERVICE_CONFIGW followed by its strings: aligned storage of that type.
    std::vector<QUERY_SERVICE_CONFIGW> buffer(needed / sizeof(QUERY_SERVICE_CONFIGW) + 1);
    if (!QueryServiceConfigW(service, buffer.data(),
                             static_cast<DWORD>(buffer.size() * sizeof(QUERY_SERVICE_CONFIGW)),
                             &needed))
        throw_system_error(GetLastError(), L"Could not read the configuration of " + name);
    return buffer[0].dwStartType;
}

// Whether the manager lists a start trigger; nothing where it does not
// answer the trigger level. The answer begins with SERVICE_TRIGGER_INFO,
// whose first member is cTriggers; a list that needs more room than given
// has triggers in it.
std::optional<bool> manager_has_triggers(SC_HANDLE service) {
    std::array<std::uint64_t, 64> words{}; // 8-byte words keep the pointers aligned
    DWORD needed = 0;
    if (QueryServiceConfig2W(service, SERVICE_CONFIG_TRIGGER_INFO,
                             reinterpret_cast<BYTE*>(words.data()),
                             static_cast<DWORD>(words.size() * 8), &needed)) {
        DWORD count = 0;
        std::memcpy(&count, words.data(), sizeof(count));
        return count > 0;
    }
    if (GetLastError() == ERROR_INSUFFICIENT_BUFFER)
        return true;
    return std::nullopt;
}

std::optional<bool> registry_has_triggers(const std::wstring& service, const ComputerRoots& roots) {
    const std::optional<std::vector<ServiceTrigger>> triggers =
        read_registry_triggers(service, roots);
    if (!triggers)
        return std::nullopt;
    return !triggers->empty();
}

} // namespace

ManagerOutcome set_start_type_through_manager(std::wstring_view service, ManagerSetting setting,
                                              std::uint32_t number, const ComputerRoots& roots) {
    const std::wstring name(service);
    const SharedScHandle manager = open_service_manager(roots, SC_MANAGER_CONNECT);
    if (!manager)
        return refusal(GetLastError(), setting, number);
    const SharedScHandle handle =
        open_service_of(roots, manager.get(), name, SERVICE_CHANGE_CONFIG | SERVICE_QUERY_CONFIG);
    if (!handle)
        return refusal(GetLastError(), setting, number);
    if (!change_setting(handle.get(), setting, number))
        return refusal(GetLastError(), setting, number);
    return {ManagerAnswer::applied, L"", std::nullopt};
}

std::optional<ManagerStartType> query_manager_start_type(std::wstring_view service,
                                                         const ComputerRoots& roots) {
    const std::wstring name(service);
    const SharedScHandle manager = open_service_manager(roots, SC_MANAGER_CONNECT);
    if (!manager)
        throw_system_error(GetLastError(), L"Could not open the Service Control Manager");
    const SharedScHandle handle = open_service_of(roots, manager.get(), name, SERVICE_QUERY_CONFIG);
    if (!handle) {
        const DWORD code = GetLastError();
        if (code == ERROR_SERVICE_DOES_NOT_EXIST)
            return std::nullopt;
        throw_system_error(code, L"Could not open the service " + name);
    }
    return ManagerStartType{configured_start_type(handle.get(), name), delayed_flag(handle.get())};
}

std::vector<std::optional<ManagerStartType>>
query_manager_start_types(const std::vector<std::wstring>& services, UnaskedService unasked,
                          const ComputerRoots& roots) {
    std::vector<std::optional<ManagerStartType>> types;
    types.reserve(services.size());
    const SharedScHandle manager = open_service_manager(roots, SC_MANAGER_CONNECT);
    if (!manager) {
        if (unasked == UnaskedService::fails)
            throw_system_error(GetLastError(), L"Could not open the Service Control Manager");
        types.resize(services.size());
        return types;
    }
    for (const std::wstring& service : services) {
        try {
            const SharedScHandle handle =
                open_service_of(roots, manager.get(), service, SERVICE_QUERY_CONFIG);
            if (!handle) {
                const DWORD code = GetLastError();
                if (code != ERROR_SERVICE_DOES_NOT_EXIST)
                    throw_system_error(code, L"Could not open the service " + service);
                types.emplace_back();
                continue;
            }
            types.push_back(ManagerStartType{configured_start_type(handle.get(), service),
                                             delayed_flag(handle.get())});
        } catch (const AppError&) {
            if (unasked == UnaskedService::fails)
                throw;
            types.emplace_back(); // the registry's word alone
        }
    }
    return types;
}

std::vector<std::optional<InEffectFacts>>
query_in_effect_facts(const std::vector<std::wstring>& services, const ComputerRoots& roots) {
    std::vector<std::optional<InEffectFacts>> facts(services.size());
    const SharedScHandle manager = open_service_manager(roots, SC_MANAGER_CONNECT);
    if (!manager)
        return facts;
    for (size_t index = 0; index < services.size(); ++index) {
        const unique_sc_handle handle(
            OpenServiceW(manager.get(), services[index].c_str(), SERVICE_QUERY_CONFIG));
        if (!handle)
            continue;
        try {
            InEffectFacts known{configured_start_type(handle.get(), services[index]),
                                delayed_flag(handle.get()), manager_has_triggers(handle.get())};
            if (!known.triggers)
                known.triggers = registry_has_triggers(services[index], roots);
            facts[index] = known;
        } catch (const AppError&) {
            // A configuration that cannot be read leaves the cell saying it is not known.
        }
    }
    return facts;
}
