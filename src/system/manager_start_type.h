// A service's start type set and read through the Service Control Manager.
// The manager reads the services key only when Windows starts; a Start written
// straight into the registry waits for that restart, while ChangeServiceConfigW
// acts at once and writes the registry value itself ("ChangeServiceConfigW
// function (winsvc.h)", learn.microsoft.com; the services key's "Start" entry
// says the same: its starting rules are changed through ChangeServiceConfig).
#pragma once

#include "system/computer_roots.h"

#include "core/computer.h"
#include "core/manager_columns.h"
#include "core/service_facts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Sets the start type (ChangeServiceConfigW, nothing else changed) or the
// delayed flag (ChangeServiceConfig2W with SERVICE_CONFIG_DELAYED_AUTO_START_INFO).
// Never throws: a service the manager does not know and every refusal are
// told in the outcome, with the reason as a clause.
ManagerOutcome set_start_type_through_manager(std::wstring_view service, ManagerSetting setting,
                                              std::uint32_t number,
                                              const ComputerRoots& roots = local_roots());

// QueryServiceConfigW's start type, and QueryServiceConfig2W's delayed flag
// where the manager answers it; nothing when it does not know the service.
// Throws SystemError when it cannot be asked.
std::optional<ManagerStartType>
query_manager_start_type(std::wstring_view service, const ComputerRoots& roots = local_roots());

// The manager's start type and delayed flag of each service, in order, from
// one open of the manager; nothing for a service it does not know. A service
// that cannot be asked, or every one when the manager cannot be, throws
// SystemError or gets nothing, as `unasked` says.
std::vector<std::optional<ManagerStartType>>
query_manager_start_types(const std::vector<std::wstring>& services, UnaskedService unasked,
                          const ComputerRoots& roots = local_roots());

// What the manager holds in effect for each service, in order, from one open
// of the manager: QueryServiceConfigW's start type, QueryServiceConfig2W's
// delayed flag and whether SERVICE_CONFIG_TRIGGER_INFO lists a trigger
// (Microsoft Learn, "QueryServiceConfig2W function", "SERVICE_TRIGGER_INFO
// structure"); where the manager does not answer the trigger level (Wine:
// 124), the service key's TriggerInfo subkeys say it. Nothing for a service
// it does not know. Never throws.
std::vector<std::optional<InEffectFacts>>
query_in_effect_facts(const std::vector<std::wstring>& services,
                      const ComputerRoots& roots = local_roots());
