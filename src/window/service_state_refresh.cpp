// Handles the Status column following the services by itself: when to read the states.
#include "window/main_window.h"

void RegistryServiceEditor::read_service_states_in_background() {
    // Only for a person looking at the table, and never beside a change,
    // whose own Status refresh follows it. A filter that lists none of the
    // found services still needs their states: one may join it by starting.
    if (states_reader_.reading() || GetActiveWindow() != window_ || !workspace_.has_found() ||
        workspace_.change_running())
        return;
    states_reader_.start(window_, workspace_.shared_computer());
}

void RegistryServiceEditor::show_service_states_read(WPARAM computer, LPARAM states) {
    if (const auto read = states_reader_.take(computer, states, workspace_.computer()))
        table_view_.show_states(*read, nullptr, dpi_);
}
