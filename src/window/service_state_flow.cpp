// Whether a changed start type is in effect: what the Service Control Manager
// says of the service after the write, and stopping a service that was
// disabled while it runs.
#include "window/main_window.h"

#include "registry/errors.h"
#include "registry/service_control.h"
#include "window/failure_text.h"

namespace {

// Progress goes to the log at most this often while a stop is waited for.
constexpr std::chrono::seconds STOP_PROGRESS_STEP{5};

std::wstring lower_first(std::wstring text) {
    if (!text.empty() && text[0] >= L'A' && text[0] <= L'Z')
        text[0] = static_cast<wchar_t>(text[0] + 32);
    return text;
}

// Keeps the window painted while the UI thread waits; input waits until the end.
void paint_pending_windows() {
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
        DispatchMessageW(&message);
}

} // namespace

std::optional<DWORD> RegistryServiceEditor::report_service_state(const std::wstring& service) {
    try {
        std::optional<DWORD> state = query_service_state(service);
        if (state)
            log(service + L" is " + lower_first(service_state_label(*state)) +
                L"; the new start type applies from its next start.");
        return state;
    } catch (...) {
        log(current_failure_message());
        return std::nullopt;
    }
}

void RegistryServiceEditor::offer_to_stop_services(const std::vector<std::wstring>& services) {
    if (services.empty())
        return;
    std::wstring question =
        services.size() == 1
            ? services[0] + L" is running. Disabled applies from its next start.\n\nStop " +
                  services[0] + L" now?"
            : L"These services are running: " + join_names_at_most(services) +
                  L". Disabled applies from their next start.\n\nStop them now?";
    if (!ask_yes_no(L"Stop service", question, MB_ICONQUESTION))
        return;
    std::wstring outcomes;
    bool all_stopped = true;
    for (const std::wstring& service : services) {
        log(L"Stopping " + service + L"...");
        auto next_report = std::chrono::milliseconds(STOP_PROGRESS_STEP);
        StopOutcome outcome =
            stop_service(service, SERVICE_STOP_LIMIT, [&](std::chrono::milliseconds waited) {
                if (waited >= next_report) {
                    log(L"Waiting for " + service + L" to stop: " +
                        std::to_wstring(
                            std::chrono::duration_cast<std::chrono::seconds>(waited).count()) +
                        L" s of " + std::to_wstring(SERVICE_STOP_LIMIT.count()) + L" s.");
                    next_report += STOP_PROGRESS_STEP;
                }
                paint_pending_windows();
            });
        log(outcome.message);
        outcomes += (outcomes.empty() ? L"" : L"\n") + outcome.message;
        all_stopped = all_stopped && outcome.stopped;
    }
    if (all_stopped)
        show_information(L"Service stopped", outcomes);
    else
        show_error(L"Service not stopped", outcomes);
}

std::vector<std::wstring> RegistryServiceEditor::row_status_tip(size_t row) const {
    if (row >= tree_.rows().size())
        return {};
    return service_status_details(tree_.rows()[row].cells[0]);
}
