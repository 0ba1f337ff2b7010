// Start, Stop and Restart of the table's context menu: the command runs like
// a change (one at a time, the window painted and closable while a service is
// waited for), then the Status cells of those services show the SCM's word.
#include "window/main_window.h"

#include "core/service_facts.h"
#include "text/registry_name.h"
#include "window/failure_text.h"

void RegistryServiceEditor::control_selected_services(ServiceCommand command) {
    control_services(command, selected_services());
}

void RegistryServiceEditor::control_services(ServiceCommand command,
                                             const std::vector<std::wstring>& services) {
    if (services.empty() || !changes_ || changes_->running())
        return;
    try {
        changes_->run_service_command(command, services);
    } catch (...) {
        std::wstring message = current_failure_message();
        log(L"Service command failed: " + message);
        show_error(L"Service command failed", message);
    }
    // Boxes of the command ran their own message loops: the rows may have
    // been replaced meanwhile, so the services are found by name.
    refresh_status_cells(services);
}

void RegistryServiceEditor::refresh_status_cells(const std::vector<std::wstring>& services) {
    RegistryNameMap<unsigned long> states;
    try {
        states = workspace_.computer().all_service_states();
    } catch (const AppError&) {
        return; // the SCM unreachable: the cells keep what they showed
    }
    show_service_states(states, &services);
}

// One at a time, as the table's commands: nothing while a command runs.
void RegistryServiceEditor::pause_or_resume_service(const std::wstring& service, bool pause) {
    if (!changes_ || changes_->running())
        return;
    log((pause ? L"Pausing " : L"Resuming ") + service + L"...");
    const ServiceStepOutcome outcome =
        workspace_.computer().pause_or_resume_service(service, pause, SERVICE_STOP_LIMIT);
    log(outcome.message);
    if (!outcome.done)
        show_error(pause ? L"Service not paused" : L"Service not resumed", outcome.message);
    refresh_status_cells({service});
}
