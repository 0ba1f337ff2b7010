// Start, Stop and Restart of the table's context menu: the command runs like
// a change (one at a time, the window painted and closable while a service is
// waited for), then the Status cells of those services show the SCM's word.
#include "window/main_window.h"

#include "core/service_facts.h"
#include "text/registry_name.h"
#include "window/failure_text.h"

void RegistryServiceEditor::control_selected_services(ServiceCommand command) {
    std::vector<std::wstring> services = selected_services();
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
        states = computer_->all_service_states();
    } catch (const AppError&) {
        return; // the SCM unreachable: the cells keep what they showed
    }
    for (const std::wstring& service : services) {
        auto found = states.find(service);
        found_.set_state(service, found == states.end()
                                      ? std::nullopt
                                      : std::optional<unsigned long>(found->second));
    }
    const std::vector<TableRow>& rows = tree_.rows();
    for (size_t position = 0; position < rows.size(); ++position) {
        const std::wstring& key = rows[position].cells[0];
        bool wanted = false;
        for (const std::wstring& service : services)
            wanted = wanted || same_registry_name(key, service);
        if (!wanted)
            continue;
        auto found = states.find(key);
        tree_.set_cell(position, ServiceColumn::status,
                       found == states.end() ? std::wstring() : service_status_word(found->second));
    }
}
