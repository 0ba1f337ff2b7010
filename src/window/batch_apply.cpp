// Several services at once: one plan for the change runner, which warns,
// confirms and backs up every key before anything is written.
#include "window/main_window.h"

#include "core/start_type_choice.h"

void RegistryServiceEditor::set_start_type_of_rows(const WholeNumber& value) {
    std::vector<std::wstring> services = selected_services(tree());
    if (services.empty())
        return;
    if (services.size() == 1) {
        // One service: exactly the Apply flow, with the number's entry in the value box.
        run_start_type_plan(service_start_apply_plan(services[0], start_value_entry(value)));
        return;
    }
    run_change(set_start_plan(services, value));
}
