#include "system/service_control.h"
#include "system/computer_roots.h"

#include <algorithm>
#include <vector>

#include "registry_data/errors.h"
#include "core/in_effect_texts.h"
#include "system/manager_start_type.h"
#include "system/start_type_names.h"
#include "system/registry_access.h"
#include "system/service_guard.h"
#include "system/system_error.h"

#include <algorithm>
#include <thread>

namespace {

// Often enough that a quick stop is reported at once, seldom enough to cost nothing.
constexpr std::chrono::milliseconds STOP_POLL_INTERVAL{200};

SharedScHandle open_manager(DWORD access, const ComputerRoots& roots) {
    SharedScHandle manager = open_service_manager(roots, access);
    if (!manager)
        throw_system_error(GetLastError(), L"Could not open the Service Control Manager");
    return manager;
}

// Nothing when the SCM knows no service of that name.
unique_sc_handle open_service(SC_HANDLE manager, std::wstring_view service, DWORD access) {
    const std::wstring name(service);
    unique_sc_handle handle(OpenServiceW(manager, name.c_str(), access));
    if (!handle && GetLastError() != ERROR_SERVICE_DOES_NOT_EXIST)
        throw_system_error(GetLastError(), L"Could not open the service " + name);
    return handle;
}

DWORD current_state(SC_HANDLE service) {
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    if (!QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                              sizeof(status), &needed))
        throw_system_error(GetLastError(), L"Could not ask the Service Control Manager");
    return status.dwCurrentState;
}

std::vector<std::wstring> running_dependents(SC_HANDLE service) {
    DWORD needed = 0;
    DWORD count = 0;
    EnumDependentServicesW(service, SERVICE_ACTIVE, nullptr, 0, &needed, &count);
    if (needed == 0)
        return {};
    // ENUM_SERVICE_STATUSW entries followed by their names: aligned storage of that type.
    std::vector<ENUM_SERVICE_STATUSW> buffer(needed / sizeof(ENUM_SERVICE_STATUSW) + 1);
    if (!EnumDependentServicesW(service, SERVICE_ACTIVE, buffer.data(),
                                static_cast<DWORD>(buffer.size() * sizeof(ENUM_SERVICE_STATUSW)),
                                &needed, &count))
        return {};
    std::vector<std::wstring> names;
    for (DWORD index = 0; index < count; ++index)
        names.emplace_back(buffer[index].lpServiceName);
    return names;
}

std::wstring lower_first(std::wstring text) {
    if (!text.empty() && text[0] >= L'A' && text[0] <= L'Z')
        text[0] = static_cast<wchar_t>(text[0] + 32);
    return text;
}

StopOutcome refused(const std::wstring& name, DWORD code, SC_HANDLE service) {
    if (code == ERROR_ACCESS_DENIED)
        return {false, L"Could not stop " + name + L": access denied.", code};
    if (code == ERROR_DEPENDENT_SERVICES_RUNNING && service) {
        std::vector<std::wstring> dependents = running_dependents(service);
        if (!dependents.empty())
            return {false,
                    L"Could not stop " + name + L": these running services depend on it: " +
                        join_names_at_most(dependents) + L".",
                    code};
    }
    return {false, L"Could not stop " + name + L": " + describe_system_error(code), code};
}

StopOutcome wait_for_stop(const std::wstring& name, SC_HANDLE service,
                          std::chrono::milliseconds limit, const StopProgress& progress,
                          const std::stop_token& leave) {
    const auto started = std::chrono::steady_clock::now();
    for (;;) {
        const DWORD state = current_state(service);
        if (state == SERVICE_STOPPED)
            return {true, name + L" stopped."};
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        if (waited >= limit)
            return {false,
                    name + L" did not stop within " +
                        std::to_wstring(
                            std::chrono::duration_cast<std::chrono::seconds>(limit).count()) +
                        L" s; it is " + lower_first(service_state_label(state)) + L"."};
        if (progress)
            progress(waited);
        if (leave.stop_requested())
            return {false, L"Stopped waiting for " + name + L"; it goes on stopping."};
        std::this_thread::sleep_for(STOP_POLL_INTERVAL);
    }
}

} // namespace

std::optional<DWORD> query_service_state(std::wstring_view service, const ComputerRoots& roots) {
    const SharedScHandle manager = open_manager(SC_MANAGER_CONNECT, roots);
    const unique_sc_handle handle = open_service(manager.get(), service, SERVICE_QUERY_STATUS);
    if (!handle)
        return std::nullopt;
    return current_state(handle.get());
}

void for_each_listed_service(
    SC_HANDLE manager, const std::function<void(const ENUM_SERVICE_STATUS_PROCESSW&)>& visit) {
    std::vector<ENUM_SERVICE_STATUS_PROCESSW> buffer(64);
    DWORD resume = 0;
    for (;;) {
        DWORD needed = 0;
        DWORD count = 0;
        const DWORD size = static_cast<DWORD>(buffer.size() * sizeof(ENUM_SERVICE_STATUS_PROCESSW));
        const BOOL done = EnumServicesStatusExW(
            manager, SC_ENUM_PROCESS_INFO, SERVICE_DRIVER | SERVICE_WIN32, SERVICE_STATE_ALL,
            reinterpret_cast<BYTE*>(buffer.data()), size, &needed, &count, &resume, nullptr);
        const DWORD code = done ? ERROR_SUCCESS : GetLastError();
        if (!done && code != ERROR_MORE_DATA)
            throw_system_error(code, L"Could not ask the Service Control Manager");
        for (DWORD index = 0; index < count; ++index)
            visit(buffer[index]);
        if (done)
            return;
        // Entries are followed by their names: room for what is left, in whole entries.
        buffer.resize(
            std::max<size_t>(buffer.size(), needed / sizeof(ENUM_SERVICE_STATUS_PROCESSW) + 1));
    }
}

RegistryNameMap<DWORD> query_all_service_states(const ComputerRoots& roots) {
    const SharedScHandle manager = open_manager(SC_MANAGER_ENUMERATE_SERVICE, roots);
    RegistryNameMap<DWORD> states;
    for_each_listed_service(manager.get(), [&](const ENUM_SERVICE_STATUS_PROCESSW& service) {
        states[service.lpServiceName] = service.ServiceStatusProcess.dwCurrentState;
    });
    return states;
}

RegistryNameMap<ManagerListing> query_all_listed_services(const ComputerRoots& roots) {
    const SharedScHandle manager = open_manager(SC_MANAGER_ENUMERATE_SERVICE, roots);
    RegistryNameMap<ManagerListing> listed;
    for_each_listed_service(manager.get(), [&](const ENUM_SERVICE_STATUS_PROCESSW& service) {
        listed[service.lpServiceName] = ManagerListing{service.ServiceStatusProcess.dwCurrentState,
                                                       service.ServiceStatusProcess.dwProcessId};
    });
    return listed;
}

std::vector<std::optional<DWORD>> query_service_states(const std::vector<std::wstring>& services,
                                                       const ComputerRoots& roots) {
    const RegistryNameMap<DWORD> all = query_all_service_states(roots);
    std::vector<std::optional<DWORD>> states;
    states.reserve(services.size());
    for (const std::wstring& service : services) {
        const auto found = all.find(service);
        states.push_back(found == all.end() ? std::nullopt : std::optional<DWORD>(found->second));
    }
    return states;
}

std::wstring service_state_label(DWORD state) {
    switch (state) {
    case SERVICE_STOPPED:
        return L"Stopped";
    case SERVICE_START_PENDING:
        return L"Start pending";
    case SERVICE_STOP_PENDING:
        return L"Stop pending";
    case SERVICE_RUNNING:
        return L"Running";
    case SERVICE_CONTINUE_PENDING:
        return L"Continue pending";
    case SERVICE_PAUSE_PENDING:
        return L"Pause pending";
    case SERVICE_PAUSED:
        return L"Paused";
    default:
        return L"In state " + std::to_wstring(state);
    }
}

StopOutcome stop_service(std::wstring_view service, std::chrono::milliseconds limit,
                         const StopProgress& progress, std::stop_token leave,
                         const ComputerRoots& roots) {
    const std::wstring name(service);
    try {
        SharedScHandle manager = open_service_manager(roots, SC_MANAGER_CONNECT);
        if (!manager)
            return refused(name, GetLastError(), nullptr);
        unique_sc_handle handle(
            OpenServiceW(manager.get(), name.c_str(),
                         SERVICE_STOP | SERVICE_QUERY_STATUS | SERVICE_ENUMERATE_DEPENDENTS));
        if (!handle)
            return refused(name, GetLastError(), nullptr);
        SERVICE_STATUS status{};
        if (!ControlService(handle.get(), SERVICE_CONTROL_STOP, &status)) {
            const DWORD code = GetLastError();
            if (code != ERROR_SERVICE_NOT_ACTIVE)
                return refused(name, code, handle.get());
        }
        return wait_for_stop(name, handle.get(), limit, progress, leave);
    } catch (const AppError& error) {
        const auto* system = dynamic_cast<const SystemError*>(&error);
        return {false, L"Could not stop " + name + L": " + error.message(),
                system ? std::optional<unsigned long>(system->code()) : std::nullopt};
    }
}
