// A service's start type as Windows' own services console names it:
// "Automatic (Delayed Start)", "Manual (Trigger Start)", "Automatic (Delayed
// Start, Trigger Start)". The delayed flag is the key's DelayedAutostart; the
// triggers are the subkeys of its TriggerInfo key (where the manager keeps a
// service's triggers; "Service Trigger Events", learn.microsoft.com).
#pragma once

#include "system/computer_roots.h"

#include "core/service_facts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Read from the service's key; nothing when the key cannot be read. The
// delayed flag is the manager's answer where given (manager_delayed), the
// key's DelayedAutostart otherwise.
std::optional<StartTypeExtras>
read_start_type_extras(std::wstring_view service, const ComputerRoots& roots = local_roots(),
                       std::optional<bool> manager_delayed = std::nullopt);

// Whether the service's key has a TriggerInfo subkey with a trigger in it;
// false when it cannot be read.
bool has_start_triggers(std::wstring_view service, const ComputerRoots& roots = local_roots());
