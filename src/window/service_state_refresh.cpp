// The Status column following the services by itself.
#include "window/main_window.h"

#include "core/service_facts.h"
#include "registry_data/errors.h"
#include "text/registry_name.h"

#include <memory>
#include <optional>
#include <set>
#include <thread>

namespace {

using ServiceStates = RegistryNameMap<unsigned long>;

// Runs on a thread of its own: one enumeration of the Service Control
// Manager (the computer's all_service_states), handed to the window.
void read_and_post(HWND window, std::shared_ptr<Computer> computer) {
    auto states = std::make_unique<ServiceStates>();
    try {
        *states = computer->all_service_states();
    } catch (...) {
        states.reset(); // unreachable now: the cells keep what they show
    }
    if (PostMessageW(window, WM_SERVICE_STATES_READ, reinterpret_cast<WPARAM>(computer.get()),
                     reinterpret_cast<LPARAM>(states.get())))
        states.release();
}

} // namespace

void RegistryServiceEditor::read_service_states_in_background() {
    // Only for a person looking at the table, and never beside a change,
    // whose own Status refresh follows it. A filter that lists none of the
    // found services still needs their states: one may join it by starting.
    if (service_states_reading_ || GetActiveWindow() != window_ || !workspace_.has_found() ||
        (changes_ && changes_->running()))
        return;
    try {
        std::thread(read_and_post, window_, workspace_.shared_computer()).detach();
        service_states_reading_ = true;
    } catch (...) {
        // No thread now: the next tick tries again.
    }
}

void RegistryServiceEditor::show_service_states_read(WPARAM computer, LPARAM states) {
    std::unique_ptr<ServiceStates> read(reinterpret_cast<ServiceStates*>(states));
    service_states_reading_ = false;
    // States of a computer the window has left since are of no use.
    if (read && reinterpret_cast<Computer*>(computer) == &workspace_.computer())
        show_service_states(*read, nullptr);
}

// One pass over the found services and one over the rows, each state looked
// up by name: every few seconds, for thousands of rows.
void RegistryServiceEditor::show_service_states(const ServiceStates& states,
                                                const std::vector<std::wstring>* only) {
    std::optional<std::set<std::wstring, RegistryNameLess>> wanted;
    if (only)
        wanted.emplace(only->begin(), only->end());
    auto state_of = [&](const std::wstring& key) -> std::optional<std::optional<unsigned long>> {
        if (wanted && !wanted->contains(key))
            return std::nullopt; // not asked about: left as it is
        const auto found = states.find(key);
        return found == states.end() ? std::optional<unsigned long>()
                                     : std::optional<unsigned long>(found->second);
    };
    workspace_.note_states(state_of);
    keep_rows_to_filter();
    const std::vector<TableRow>& rows = tree_.rows();
    bool changed = false;
    for (size_t position = 0; position < rows.size(); ++position)
        if (const auto state = state_of(rows[position].cells[0])) {
            // Redrawn once below: a redraw per cell costs a round trip each.
            changed =
                tree_.set_cell(position, ServiceColumn::status,
                               *state ? service_status_word(**state) : std::wstring(), false) ||
                changed;
        }
    if (changed)
        tree_.redraw_rows();
}

void RegistryServiceEditor::discard_queued_service_states() {
    MSG message;
    while (
        PeekMessageW(&message, window_, WM_SERVICE_STATES_READ, WM_SERVICE_STATES_READ, PM_REMOVE))
        std::unique_ptr<ServiceStates> unwanted(reinterpret_cast<ServiceStates*>(message.lParam));
}
