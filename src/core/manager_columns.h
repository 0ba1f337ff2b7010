// The table's columns that the Service Control Manager answers rather than
// the registry: In Effect (the start type the manager holds now) and Process
// ID (the process a running service lives in).
#pragma once

#include "core/service_facts.h"

#include <cstdint>
#include <optional>
#include <string>

// One service as the manager's list gives it (Microsoft Learn,
// "ENUM_SERVICE_STATUS_PROCESSW structure"; "SERVICE_STATUS_PROCESS
// structure": dwCurrentState, and dwProcessId, 0 for a service that runs in
// no process of its own: stopped, or a driver).
struct ManagerListing {
    unsigned long state = 0; // SERVICE_RUNNING and the others
    unsigned long process_id = 0;
    bool operator==(const ManagerListing&) const = default;
};

// What the manager holds in effect for one service: QueryServiceConfigW's
// dwStartType, QueryServiceConfig2W's delayed flag and whether it has start
// triggers (SERVICE_CONFIG_TRIGGER_INFO); nothing in the last two where the
// manager does not answer them.
struct InEffectFacts {
    std::uint32_t start = 0;
    std::optional<bool> delayed;
    std::optional<bool> triggers;
    bool operator==(const InEffectFacts&) const = default;
};

// The Process ID cell: the number while the service is not stopped and runs
// in a process; empty otherwise, and when the manager does not list it.
std::wstring process_id_text(const std::optional<ManagerListing>& listed);

// The In Effect cell, in the words of Windows' services console: "Automatic
// (Delayed Start)", "Manual (Trigger Start)", "Disabled"; the registry's
// DelayedAutostart counts only where the manager gives no delayed flag.
// "not known to the manager" when it does not know the service.
std::wstring in_effect_cell_text(const std::optional<InEffectFacts>& facts, bool registry_delayed);
