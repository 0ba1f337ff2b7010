// Handles the Status column and the manager's cells following the services by
// themselves: when to read the manager, and what its read changes.
#include "window/main_window.h"

#include <utility>

void RegistryServiceEditor::read_service_states_in_background() {
    // Only for a person looking at the table.
    if (GetActiveWindow() != window_)
        return;
    start_manager_read();
}

void RegistryServiceEditor::read_manager_cells_now() {
    manager_cells_.want_in_effect();
    const AddedColumns& shown = tree().added_columns();
    if (shown.shows(ServiceColumn::process_id) || in_effect_pass_shown(shown))
        start_manager_read();
}

// Never beside a change, whose own Status refresh follows it. A filter that
// lists none of the found services still needs their states: one may join it
// by starting. A read under way takes the wish for the in-effect pass with it
// when it started after the wish; otherwise the wish waits for the next read.
void RegistryServiceEditor::start_manager_read() {
    if (states_reader_.reading() || !workspace_.has_found() || workspace_.change_running())
        return;
    if (!states_reader_.start(window_, workspace_.shared_computer(),
                              manager_cells_.take_in_effect_request(tree())))
        manager_cells_.want_in_effect(); // no thread now: the next tick tries again
}

void RegistryServiceEditor::show_service_states_read(WPARAM computer, LPARAM states) {
    std::unique_ptr<ManagerRead> read =
        states_reader_.take(computer, states, *workspace_.shared_computer());
    if (!read)
        return;
    table_view_.show_states(read->states, nullptr, dpi_);
    manager_cells_.take(std::move(*read));
    if (manager_cells_.fill(
            tree(), [this](const std::wstring& key) { return workspace_.found_service(key); }))
        tree().redraw_rows();
    if (manager_cells_.in_effect_waits(tree()))
        start_manager_read(); // the rows changed while this read was under way
}
