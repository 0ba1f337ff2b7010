// What the machine tells about services: warnings before a start change, the
// Service Control Manager's state, and the end of a stop.
#pragma once

#include "registry_data/start_types.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct StartChange {
    std::wstring service; // key name under the services key
    WholeNumber new_value;
};

// Which kinds of reason a warning holds; the box's title names the kind.
struct WarningKinds {
    bool critical = false;      // Windows may fail to start, or needs it in Safe Mode
    bool dependents = false;    // other services depend on it
    bool unusual_value = false; // the new value is no start type Windows knows
    bool per_user = false;      // a per-user instance Windows recreates
    bool operator==(const WarningKinds&) const = default;
};

struct ServiceWarning {
    std::wstring service;
    std::vector<std::wstring> reasons;
    std::wstring display_name; // empty when the service has none
    WarningKinds kinds;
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

// The Status column's word for a state the Service Control Manager gives:
// Running, Stopped, Paused, Starting, Stopping, Resuming, Pausing; empty for
// any other number.
std::wstring service_status_word(unsigned long state);

// "Running", "Stopped", "Start pending", ...
std::wstring service_state_label(ServiceState state);

struct StopOutcome {
    // A constructor, so that the outcomes written as {done, message} stay so.
    StopOutcome(bool stopped_now = false, std::wstring sentence = {},
                std::optional<unsigned long> code = std::nullopt)
        : stopped(stopped_now), message(std::move(sentence)), error_code(code) {}
    bool stopped = false;
    std::wstring message; // one plain sentence, for the log and the box
    // The Windows error number of a refusal; nothing where no call failed.
    std::optional<unsigned long> error_code;
};

// A start-type value the Service Control Manager itself can set: Start (the
// start type) or DelayedAutostart (the delayed flag of an automatic start).
enum class ManagerSetting { start_type, delayed_start };

// How the Service Control Manager took a change of a service's start type.
enum class ManagerAnswer {
    applied,   // it uses the new setting now and wrote the registry value itself
    not_known, // it has no such service (the key was made since Windows started)
    refused,   // it knows the service but did not take this setting
};

struct ManagerOutcome {
    ManagerAnswer answer = ManagerAnswer::not_known;
    std::wstring reason; // refused: why, as a clause ("it takes Boot only for drivers")
    std::optional<std::uint32_t> error; // the manager's error code, where it gave one
};

// What the Service Control Manager uses for a service now.
struct ManagerStartType {
    std::uint32_t start = 0;
    // Nothing where the manager does not tell (Wine answers no delayed level).
    std::optional<bool> delayed;
    bool operator==(const ManagerStartType&) const = default;
};

// A start type's extras, as Windows' services console names them.
struct StartTypeExtras {
    bool delayed = false;  // Start 2 with DelayedAutostart 1
    bool triggers = false; // one trigger or more
};

// What is known about one service before the command runs.
struct ServiceCommandFacts {
    std::wstring service;
    std::optional<ServiceState> state; // nothing: the SCM knows no such service
    // The guard's reasons that other services depend on it; nothing: none do.
    std::optional<ServiceWarning> dependents;
};

// The end of one step; message is one plain sentence for the log.
struct ServiceStepOutcome {
    ServiceStepOutcome(bool done_now = false, std::wstring sentence = {},
                       std::optional<unsigned long> code = std::nullopt)
        : done(done_now), message(std::move(sentence)), error_code(code) {}
    bool done = false;
    std::wstring message;
    // The Windows error number of a refusal (or of the service's own exit);
    // nothing where no call failed (a wait that ran out).
    std::optional<unsigned long> error_code;
};

// How long a stop (or a start by hand) is waited for before the program gives up.
inline constexpr std::chrono::seconds SERVICE_STOP_LIMIT{30};
