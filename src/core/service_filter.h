// Which found services a listing shows: by start type, by the Service Control
// Manager's state, or both. The window's View > Show menu and the console's
// list options share this one rule.
#pragma once

#include "registry_data/start_types.h"

#include <cstddef>
#include <optional>
#include <string>

enum class StartGroup {
    automatic,       // Start 2, delayed or not
    manual,          // Start 3
    disabled,        // Start 4
    boot_and_system, // Start 0 or 1
};

// The Service Control Manager's states, as the Status column words them
// (Running, Stopped, Paused, Starting, Stopping, Resuming, Pausing).
enum class RunState {
    running,
    stopped,
    paused,
    start_pending,
    stop_pending,
    continue_pending,
    pause_pending,
};

// What a key under the services key is, by its Type value: a driver has
// SERVICE_KERNEL_DRIVER (0x1) or SERVICE_FILE_SYSTEM_DRIVER (0x2), a service
// SERVICE_WIN32_OWN_PROCESS (0x10) or SERVICE_WIN32_SHARE_PROCESS (0x20),
// which the per-user kinds (0x50, 0x60) carry too (Microsoft Learn,
// "CreateServiceW function", dwServiceType; "Type" under
// HKLM\SYSTEM\CurrentControlSet\Services\service-name, Windows 2000
// registry reference).
enum class ServiceKind {
    services,
    drivers,
};

// Nothing in a part: that part lets every service pass.
struct ServiceFilter {
    std::optional<StartGroup> start_group;
    std::optional<RunState> run_state;
    std::optional<ServiceKind> kind = {};
    bool operator==(const ServiceFilter&) const = default;
};

// The kind a Type value says; nothing for a missing Type or one that is
// neither (an adapter's 0x4, a recognizer's 0x8).
std::optional<ServiceKind> service_kind_of(const std::optional<WholeNumber>& type);

// start: the Start value as found (nothing when it is missing or no number);
// state: the Service Control Manager's state number (SERVICE_RUNNING, ...),
// nothing when it knows no such service; type: the Type value as found. A
// service passes a state only when the manager reports exactly that state:
// one it does not know passes none; likewise a kind needs a Type of that kind.
bool passes_service_filter(const ServiceFilter& filter, const std::optional<WholeNumber>& start,
                           std::optional<unsigned long> state,
                           const std::optional<WholeNumber>& type);

// The filter's name for the log: "Automatic", "Running", "Manual, Stopped";
// "All" when it lets everything pass.
std::wstring service_filter_name(const ServiceFilter& filter);

// The log's line after a filter was chosen: "Showing 3 of 25 services found
// (Show: Running)."
std::wstring shown_count_line(std::size_t shown, std::size_t found, const ServiceFilter& filter);
// What the empty table says when the search found services but the filter
// lets none of them through.
std::wstring nothing_shown_text(std::size_t found, const ServiceFilter& filter);
