// The Status column following the services by itself.
#include "window/main_window.h"

#include "core/service_facts.h"
#include "registry_data/errors.h"
#include "text/registry_name.h"

#include <memory>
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
    // whose own Status refresh follows it.
    if (service_states_reading_ || GetActiveWindow() != window_ || tree_.rows().empty() ||
        (changes_ && changes_->running()))
        return;
    try {
        std::thread(read_and_post, window_, computer_).detach();
        service_states_reading_ = true;
    } catch (...) {
        // No thread now: the next tick tries again.
    }
}

void RegistryServiceEditor::show_service_states_read(WPARAM computer, LPARAM states) {
    std::unique_ptr<ServiceStates> read(reinterpret_cast<ServiceStates*>(states));
    service_states_reading_ = false;
    // States of a computer the window has left since are of no use.
    if (read && reinterpret_cast<Computer*>(computer) == computer_.get())
        show_service_states(*read, nullptr);
}

void RegistryServiceEditor::show_service_states(const ServiceStates& states,
                                                const std::vector<std::wstring>* only) {
    auto wanted = [only](const std::wstring& key) {
        if (!only)
            return true;
        for (const std::wstring& service : *only)
            if (same_registry_name(key, service))
                return true;
        return false;
    };
    const std::vector<TableRow>& rows = tree_.rows();
    for (size_t position = 0; position < rows.size(); ++position) {
        const std::wstring key = rows[position].cells[0];
        if (!wanted(key))
            continue;
        const auto found = states.find(key);
        const std::optional<unsigned long> state =
            found == states.end() ? std::nullopt : std::optional<unsigned long>(found->second);
        found_.set_state(key, state);
        tree_.set_cell(position, ServiceColumn::status,
                       state ? service_status_word(*state) : std::wstring());
    }
}

void RegistryServiceEditor::discard_queued_service_states() {
    MSG message;
    while (
        PeekMessageW(&message, window_, WM_SERVICE_STATES_READ, WM_SERVICE_STATES_READ, PM_REMOVE))
        std::unique_ptr<ServiceStates> unwanted(reinterpret_cast<ServiceStates*>(message.lParam));
}
