// Handles the Status column's reads off the window's thread.
#include "window/service_states_reader.h"

#include <thread>

namespace {

using States = ServiceStatesReader::States;

// Runs on a thread of its own: one enumeration of the Service Control
// Manager (the computer's all_service_states), handed to the window.
void read_and_post(HWND window, std::shared_ptr<Computer> computer) {
    auto states = std::make_unique<States>();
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

void ServiceStatesReader::start(HWND window, std::shared_ptr<Computer> computer) noexcept {
    try {
        std::thread(read_and_post, window, std::move(computer)).detach();
        reading_ = true;
    } catch (...) {
        // No thread now: the next tick tries again.
    }
}

std::unique_ptr<States> ServiceStatesReader::take(WPARAM computer, LPARAM states,
                                                  const Computer& current) noexcept {
    std::unique_ptr<States> read(reinterpret_cast<States*>(states));
    reading_ = false;
    if (reinterpret_cast<const Computer*>(computer) != &current)
        read.reset();
    return read;
}

void ServiceStatesReader::discard_queued(HWND window) noexcept {
    MSG message;
    while (
        PeekMessageW(&message, window, WM_SERVICE_STATES_READ, WM_SERVICE_STATES_READ, PM_REMOVE))
        std::unique_ptr<States> unwanted(reinterpret_cast<States*>(message.lParam));
}
