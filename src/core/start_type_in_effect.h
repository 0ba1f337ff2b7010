// What the Service Control Manager uses beside what the registry holds, in
// the words every view gives it: the manager reads the services key only when
// Windows starts, so a Start written straight into the registry, or one it
// refused (Boot on a service that is not a driver), leaves it using another
// start type until then ("ChangeServiceConfigW function (winsvc.h)",
// Microsoft Learn).
#pragma once

#include "core/service_facts.h"

#include <cstdint>
#include <optional>
#include <string>

// Whether an automatic start is delayed: the manager's own answer where it
// gives one (QueryServiceConfig2W with SERVICE_CONFIG_DELAYED_AUTO_START_INFO;
// Microsoft Learn, "SERVICE_DELAYED_AUTO_START_INFO structure"), the
// registry's DelayedAutostart only where it gives none (Wine answers 124).
bool delayed_as_judged(std::optional<bool> manager_delayed, bool registry_delayed);

// The Startup type as the registry gives it, with what Windows uses where the
// manager differs: "Boot (Windows uses Manual)"; unchanged where it agrees or
// does not know the service.
std::wstring startup_type_with_manager(const std::wstring& registry_words,
                                       std::optional<std::uint32_t> registry_start,
                                       const std::optional<ManagerStartType>& manager);

// The console list's In effect column: the manager's start type where it
// differs from the registry's, "as the registry says" where it agrees, "not
// known to the manager" where it does not know the service (or cannot tell).
std::wstring in_effect_column_text(std::optional<std::uint32_t> registry,
                                   std::optional<std::uint32_t> manager);
