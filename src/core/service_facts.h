// What the machine tells about services: warnings before a start change, the
// Service Control Manager's state, and the end of a stop.
#pragma once

#include "registry/start_types.h"

#include <cstdint>
#include <string>
#include <vector>

struct StartChange {
    std::wstring service; // key name under the services key
    WholeNumber new_value;
};

struct ServiceWarning {
    std::wstring service;
    std::vector<std::wstring> reasons;
};

// The Service Control Manager's states, with its own numbers.
enum class ServiceState : std::uint32_t {
    stopped = 1,
    start_pending = 2,
    stop_pending = 3,
    running = 4,
    continue_pending = 5,
    pause_pending = 6,
    paused = 7,
};

// "Running", "Stopped", "Start pending", ...
std::wstring service_state_label(ServiceState state);

struct StopOutcome {
    bool stopped = false;
    std::wstring message; // one plain sentence, for the log and the box
};
