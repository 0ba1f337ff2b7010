#include "system/service_pause.h"

#include "system/service_control.h"
#include "system/system_error.h"

#include <thread>

namespace {

constexpr std::chrono::milliseconds POLL_INTERVAL{200};

ServiceStepOutcome failed(const std::wstring& doing, DWORD code) {
    return {false, L"Could not " + doing + L": " +
                       (code == ERROR_ACCESS_DENIED ? std::wstring(L"access denied.")
                                                    : describe_system_error(code))};
}

} // namespace

// Microsoft Learn, "ControlService function": SERVICE_CONTROL_PAUSE and
// SERVICE_CONTROL_CONTINUE need SERVICE_PAUSE_CONTINUE access; the service
// reports SERVICE_PAUSE_PENDING / SERVICE_CONTINUE_PENDING until it is done
// ("SERVICE_STATUS structure").
ServiceStepOutcome pause_or_resume_service(std::wstring_view service, bool pause,
                                           std::chrono::milliseconds limit,
                                           const StopProgressCallback& progress,
                                           const ComputerRoots& roots) {
    const std::wstring name(service);
    const std::wstring doing = (pause ? L"pause " : L"resume ") + name;
    const DWORD wanted = pause ? SERVICE_PAUSED : SERVICE_RUNNING;
    try {
        const SharedScHandle manager = open_service_manager(roots, SC_MANAGER_CONNECT);
        if (!manager)
            return failed(doing, GetLastError());
        const unique_sc_handle handle(OpenServiceW(manager.get(), name.c_str(),
                                                   SERVICE_PAUSE_CONTINUE | SERVICE_QUERY_STATUS));
        if (!handle)
            return failed(doing, GetLastError());
        SERVICE_STATUS status{};
        if (!ControlService(handle.get(), pause ? SERVICE_CONTROL_PAUSE : SERVICE_CONTROL_CONTINUE,
                            &status))
            return failed(doing, GetLastError());
        const auto started = std::chrono::steady_clock::now();
        for (;;) {
            if (!QueryServiceStatus(handle.get(), &status))
                return failed(doing, GetLastError());
            if (status.dwCurrentState == wanted)
                return {true, name + (pause ? L" paused." : L" resumed.")};
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - started);
            if (waited >= limit || status.dwCurrentState == SERVICE_STOPPED)
                return {false,
                        name + (pause ? L" did not pause" : L" did not resume") + L" within " +
                            std::to_wstring(
                                std::chrono::duration_cast<std::chrono::seconds>(limit).count()) +
                            L" s."};
            if (progress)
                progress(waited);
            std::this_thread::sleep_for(POLL_INTERVAL);
        }
    } catch (const AppError& error) {
        return {false, L"Could not " + doing + L": " + error.message()};
    }
}
