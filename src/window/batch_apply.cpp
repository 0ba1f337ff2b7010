// Several services at once: one plan for the change runner, which warns,
// confirms and backs up every key before anything is written.
#include "window/main_window.h"

void RegistryServiceEditor::set_start_type_of_rows(const WholeNumber& value) {
    std::vector<size_t> positions = tree_.selected_positions();
    if (positions.empty())
        return;
    if (positions.size() == 1) {
        // One service: exactly the Apply flow, with the choice in the value box.
        std::wstring choice = value.to_text();
        for (std::wstring_view entry : START_TYPE_CHOICES)
            if (parse_dword_from_text(entry) == value)
                choice = entry;
        set_start_type_of_selection(choice);
        return;
    }
    std::vector<std::wstring> services;
    for (size_t position : positions)
        services.push_back(tree_.rows()[position].cells[0]);
    run_change(set_start_plan(services, value));
}
