// Start, Stop and Restart of the table's context menu: the command runs like
// a change (one at a time, the window painted and closable while a service is
// waited for), then the Status cells of those services show the SCM's word.
#include "window/service_commands_flow.h"

#include "window/main_window.h"

#include "core/service_facts.h"
#include "text/registry_name.h"
#include "window/failure_text.h"

namespace {

// The Status cell of every row of these services, asked of the Status
// column's source again.
void refresh_status_cells(RegistryServiceEditor& editor,
                          const std::vector<std::wstring>& services) {
    RegistryNameMap<unsigned long> states;
    try {
        states = editor.workspace().computer().all_service_states();
    } catch (const AppError&) {
        return; // the SCM unreachable: the cells keep what they showed
    }
    editor.table_view().show_states(states, &services, editor.dpi());
}

} // namespace

void control_selected_services(RegistryServiceEditor& editor, ServiceCommand command) {
    control_services(editor, command, selected_services(editor.tree()));
}

void control_services(RegistryServiceEditor& editor, ServiceCommand command,
                      const std::vector<std::wstring>& services) {
    if (services.empty() || !editor.workspace().changes() ||
        editor.workspace().changes()->running())
        return;
    try {
        editor.workspace().changes()->run_service_command(command, services);
    } catch (...) {
        std::wstring message = current_failure_message();
        editor.log(L"Service command failed: " + message);
        editor.show_error(L"Service command failed", message);
    }
    // Boxes of the command ran their own message loops: the rows may have
    // been replaced meanwhile, so the services are found by name.
    refresh_status_cells(editor, services);
}

// One at a time, as the table's commands: nothing while a command runs.
void pause_or_resume_service(RegistryServiceEditor& editor, const std::wstring& service,
                             bool pause) {
    if (!editor.workspace().changes() || editor.workspace().changes()->running())
        return;
    editor.log((pause ? L"Pausing " : L"Resuming ") + service + L"...");
    const ServiceStepOutcome outcome = editor.workspace().computer().pause_or_resume_service(
        service, pause, SERVICE_STOP_LIMIT, {});
    editor.log(outcome.message);
    if (!outcome.done)
        editor.show_error(pause ? L"Service not paused" : L"Service not resumed", outcome.message);
    refresh_status_cells(editor, {service});
}
