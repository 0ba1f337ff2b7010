#include "system/service_start.h"
#include "system/computer_roots.h"

#include "system/service_control.h"
#include "system/service_guard.h"
#include "system/system_error.h"

#include <thread>

namespace {

// Often enough that a quick start is reported at once, seldom enough to cost nothing.
constexpr std::chrono::milliseconds START_POLL_INTERVAL{200};

std::wstring lower_first(std::wstring text) {
    if (!text.empty() && text[0] >= L'A' && text[0] <= L'Z')
        text[0] = static_cast<wchar_t>(text[0] + (L'a' - L'A'));
    return text;
}

ServiceStepOutcome not_started(const std::wstring& name, DWORD code) {
    if (code == ERROR_ACCESS_DENIED)
        return {false, L"Could not start " + name + L": access denied.", code};
    return {false, L"Could not start " + name + L": " + describe_system_error(code), code};
}

// The service's status now; throws SystemError.
SERVICE_STATUS_PROCESS status_of(SC_HANDLE service) {
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    if (!QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                              sizeof(status), &needed))
        throw_system_error(GetLastError(), L"Could not ask the Service Control Manager");
    return status;
}

// A service that stops again while starting failed; its exit code says why.
ServiceStepOutcome ended_while_starting(const std::wstring& name,
                                        const SERVICE_STATUS_PROCESS& status) {
    const std::wstring ended = name + L" stopped again while starting";
    if (status.dwWin32ExitCode == ERROR_SERVICE_SPECIFIC_ERROR)
        return {false,
                ended + L" (its own exit code " +
                    std::to_wstring(status.dwServiceSpecificExitCode) + L").",
                status.dwWin32ExitCode};
    if (status.dwWin32ExitCode != NO_ERROR)
        return {false, ended + L": " + describe_system_error(status.dwWin32ExitCode),
                status.dwWin32ExitCode};
    return {false, ended + L"."};
}

ServiceStepOutcome wait_for_start(const std::wstring& name, SC_HANDLE service,
                                  std::chrono::milliseconds limit,
                                  const StopProgressCallback& progress,
                                  const std::stop_token& leave) {
    const auto started = std::chrono::steady_clock::now();
    for (;;) {
        const SERVICE_STATUS_PROCESS status = status_of(service);
        if (status.dwCurrentState == SERVICE_RUNNING)
            return {true, name + L" started."};
        if (status.dwCurrentState == SERVICE_STOPPED)
            return ended_while_starting(name, status);
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        if (waited >= limit)
            return {false,
                    name + L" did not start within " +
                        std::to_wstring(
                            std::chrono::duration_cast<std::chrono::seconds>(limit).count()) +
                        L" s; it is " + lower_first(service_state_label(status.dwCurrentState)) +
                        L"."};
        if (progress)
            progress(waited);
        if (leave.stop_requested())
            return {false, L"Stopped waiting for " + name + L"; it goes on starting."};
        std::this_thread::sleep_for(START_POLL_INTERVAL);
    }
}

std::optional<ServiceState> state_of(const std::optional<DWORD>& state) {
    if (!state || *state < SERVICE_STOPPED || *state > SERVICE_PAUSED)
        return std::nullopt;
    return static_cast<ServiceState>(*state);
}

} // namespace

ServiceStepOutcome start_service(std::wstring_view service, std::chrono::milliseconds limit,
                                 const StopProgressCallback& progress, std::stop_token leave,
                                 const ComputerRoots& roots) {
    const std::wstring name(service);
    try {
        SharedScHandle manager = open_service_manager(roots, SC_MANAGER_CONNECT);
        if (!manager)
            return not_started(name, GetLastError());
        unique_sc_handle handle(
            OpenServiceW(manager.get(), name.c_str(), SERVICE_START | SERVICE_QUERY_STATUS));
        if (!handle)
            return not_started(name, GetLastError());
        if (!StartServiceW(handle.get(), 0, nullptr)) {
            const DWORD code = GetLastError();
            if (code != ERROR_SERVICE_ALREADY_RUNNING)
                return not_started(name, code);
        }
        return wait_for_start(name, handle.get(), limit, progress, leave);
    } catch (const AppError& error) {
        const auto* system = dynamic_cast<const SystemError*>(&error);
        return {false, L"Could not start " + name + L": " + error.message(),
                system ? std::optional<unsigned long>(system->code()) : std::nullopt};
    }
}

std::vector<ServiceCommandFacts>
read_service_command_facts(const std::vector<std::wstring>& services, bool with_dependents,
                           const ComputerRoots& roots) {
    const std::vector<std::optional<DWORD>> states = query_service_states(services, roots);
    const std::vector<std::optional<ServiceWarning>> dependents =
        with_dependents ? service_dependents_warnings(services, roots)
                        : std::vector<std::optional<ServiceWarning>>(services.size());
    std::vector<ServiceCommandFacts> facts;
    for (size_t index = 0; index < services.size(); ++index)
        facts.push_back({services[index], state_of(states[index]), dependents[index]});
    return facts;
}
