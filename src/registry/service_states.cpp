#include "registry/service_states.h"

#include "registry/service_control.h"
#include "registry/system_error.h"
#include "text/unicode_text.h"

#include <vector>

ServiceStates ServiceStates::query_all() {
    unique_sc_handle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE));
    if (!manager)
        throw_system_error(GetLastError(), L"Could not open the Service Control Manager");
    ServiceStates result;
    std::vector<BYTE> buffer(64 * 1024);
    DWORD resume = 0;
    for (;;) {
        DWORD needed = 0;
        DWORD count = 0;
        const BOOL complete = EnumServicesStatusExW(
            manager.get(), SC_ENUM_PROCESS_INFO, SERVICE_DRIVER | SERVICE_WIN32,
            SERVICE_STATE_ALL, buffer.data(), static_cast<DWORD>(buffer.size()), &needed, &count,
            &resume, nullptr);
        const DWORD error = complete ? ERROR_SUCCESS : GetLastError();
        if (!complete && error != ERROR_MORE_DATA)
            throw_system_error(error, L"Could not list the services");
        const auto* entries = reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSW*>(buffer.data());
        for (DWORD index = 0; index < count; ++index)
            result.states_[to_lower_full(entries[index].lpServiceName)] =
                entries[index].ServiceStatusProcess.dwCurrentState;
        if (complete)
            return result;
        if (needed > buffer.size())
            buffer.resize(needed);
    }
}

std::optional<DWORD> ServiceStates::state_of(std::wstring_view service) const {
    auto found = states_.find(to_lower_full(service));
    if (found == states_.end())
        return std::nullopt;
    return found->second;
}
