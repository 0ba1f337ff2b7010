// Handles the manager's reads off the window's thread.
#include "window/service_states_reader.h"

#include <thread>
#include <utility>

namespace {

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

bool ServiceStatesReader::start(HWND window, std::shared_ptr<Computer> computer,
                                std::vector<std::wstring> in_effect_of) noexcept {
    try {
        std::thread(read_and_post, window, std::move(computer), std::move(in_effect_of)).detach();
        reading_ = true;
        return true;
    } catch (...) {
        return false;
    }
}

std::unique_ptr<ManagerRead> ServiceStatesReader::take(WPARAM computer, LPARAM read,
                                                       const Computer& current) noexcept {
    std::unique_ptr<ManagerRead> taken(reinterpret_cast<ManagerRead*>(read));
    reading_ = false;
    if (reinterpret_cast<const Computer*>(computer) != &current)
        taken.reset();
    return taken;
}

void ServiceStatesReader::discard_queued(HWND window) noexcept {
    MSG message;
    while (
        PeekMessageW(&message, window, WM_SERVICE_STATES_READ, WM_SERVICE_STATES_READ, PM_REMOVE))
        std::unique_ptr<ManagerRead> unwanted(reinterpret_cast<ManagerRead*>(message.lParam));
}
