// What holds for a service once its start type was written: whether Windows
// acts on the new type now (the Service Control Manager took it) or only when
// it restarts (the manager reads the services key at boot), and why.
#pragma once

#include "core/manager_refusal.h"
#include "core/service_facts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One setting written to a service, and how the manager took it.
struct ManagerTaken {
    std::uint32_t number = 0; // as written: the start type, or DelayedAutostart
    ManagerOutcome outcome;
};

struct StartTypeEffect {
    std::wstring service;
    // Start as written; nothing when the write left no start type number.
    std::optional<ManagerTaken> start;
    std::optional<ManagerTaken> delayed; // DelayedAutostart written with it
    // The manager's state of the service; nothing when it is not known.
    std::optional<ServiceState> state;
    // What the manager uses after a write it did not take; nothing when not known.
    std::optional<std::uint32_t> manager_start;
    // What the start type's refusal means, when the manager refused it.
    RefusalCase refusal = RefusalCase::other;
};

// The start type's name for a number the manager holds: "Disabled", "Manual",
// or the number itself outside the table.
std::wstring start_type_name(std::uint32_t number);

// "Automatic (Delayed Start)", "Manual (Trigger Start)", "Automatic (Delayed
// Start, Trigger Start)" as Windows' services console names them; nothing
// when no extra applies (the start type's own label says it).
std::optional<std::wstring> start_type_with_extras(std::optional<std::uint32_t> start,
                                                   const StartTypeExtras& extras);

// The log lines (and the console's lines) that say what holds now, one for
// the start type and one more when the delayed flag waits for a restart.
std::vector<std::wstring> in_effect_lines(const StartTypeEffect& effect);

// A confirmation that setting Manual on trigger-start services leaves their
// triggers starting them, before its closing question; unchanged when none.
std::wstring with_trigger_start_line(const std::wstring& confirmation,
                                     const std::vector<std::wstring>& triggered);

// The reason a start type outside the manager's table is not given to it.
inline constexpr std::wstring_view NO_MANAGER_START_TYPE =
    L"it is no start type the Service Control Manager takes";

// The hover tip's line when the manager uses another start type than the
// registry's Start (a change that waits for a restart, or another tool's
// direct edit); nothing when they agree or either is not known.
std::optional<std::wstring> start_type_disagreement_line(std::optional<std::uint32_t> registry,
                                                         std::optional<std::uint32_t> manager);
