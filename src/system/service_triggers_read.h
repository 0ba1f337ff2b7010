// One service's triggers read from a computer: the Service Control Manager's
// answer where it gives one, and the service key's TriggerInfo subkeys where
// it does not (Wine's manager refuses the trigger level with 124).
#pragma once

#include "system/computer_roots.h"

#include "core/service_triggers.h"

#include <optional>
#include <string_view>
#include <vector>

// The manager's triggers of the service; nothing when it does not answer
// for them or its answer cannot be decoded.
std::optional<std::vector<ServiceTrigger>> read_manager_triggers(std::wstring_view service,
                                                                 const ComputerRoots& roots);

// The triggers of the service key's TriggerInfo subkeys, in the order of
// their numbers; empty without a TriggerInfo key; nothing when the service
// key or TriggerInfo cannot be read.
std::optional<std::vector<ServiceTrigger>> read_registry_triggers(std::wstring_view service,
                                                                  const ComputerRoots& roots);

// The manager's answer, else the registry's; nothing when neither is read.
std::optional<std::vector<ServiceTrigger>> read_service_triggers(std::wstring_view service,
                                                                 const ComputerRoots& roots);
