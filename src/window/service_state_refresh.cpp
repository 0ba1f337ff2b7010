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
// Manager (the computer's all_listed_services: states and process ids) and,
// when asked, the in-effect pass over these services, handed to the window.
void read_and_post(HWND window, std::shared_ptr<Computer> computer,
                   std::vector<std::wstring> in_effect_of) {
    auto read = std::make_unique<ManagerRead>();
    try {
        *read = read_manager(*computer, in_effect_of);
    } catch (...) {
        read.reset(); // unreachable now: the cells keep what they show
    }
    if (PostMessageW(window, WM_SERVICE_STATES_READ, reinterpret_cast<WPARAM>(computer.get()),
                     reinterpret_cast<LPARAM>(read.get())))
        read.release();
}

} // namespace

void RegistryServiceEditor::read_service_states_in_background() {
    // Only for a person looking at the table, and never beside a change,
    // whose own Status refresh follows it. A filter that lists none of the
    // found services still needs their states: one may join it by starting.
    if (GetActiveWindow() != window_)
        return;
    start_manager_read();
}

void RegistryServiceEditor::read_manager_cells_now() {
    manager_cells_.want_in_effect();
    const AddedColumns& shown = tree_.added_columns();
    if (shown.shows(ServiceColumn::process_id) || in_effect_pass_shown(shown))
        start_manager_read();
}

// A read under way takes the wish for the in-effect pass with it when it
// started after the wish; otherwise the wish waits for the next read.
void RegistryServiceEditor::start_manager_read() {
    if (service_states_reading_ || found_.size() == 0 || (changes_ && changes_->running()))
        return;
    try {
        std::thread(read_and_post, window_, computer_, manager_cells_.take_in_effect_request(tree_))
            .detach();
        service_states_reading_ = true;
    } catch (...) {
        // No thread now: the next tick tries again.
        manager_cells_.want_in_effect();
    }
}

void RegistryServiceEditor::show_service_states_read(WPARAM computer, LPARAM states) {
    std::unique_ptr<ManagerRead> read(reinterpret_cast<ManagerRead*>(states));
    service_states_reading_ = false;
    // States of a computer the window has left since are of no use.
    if (!read || reinterpret_cast<Computer*>(computer) != computer_.get())
        return;
    show_service_states(read->states, nullptr);
    manager_cells_.take(std::move(*read));
    if (manager_cells_.fill(tree_, [this](const std::wstring& key) { return found_.find(key); }))
        tree_.redraw_rows();
    if (manager_cells_.in_effect_waits(tree_))
        start_manager_read(); // the rows changed while this read was under way
}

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
    found_.set_states(state_of);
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
        std::unique_ptr<ManagerRead> unwanted(reinterpret_cast<ManagerRead*>(message.lParam));
}
