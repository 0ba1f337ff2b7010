// What the Service Control Manager says about a service (is it running?), and
// stopping one. The registry holds what a service will do at its next start;
// the SCM knows what it does now.
#pragma once

#include "system/computer_roots.h"

#include "core/manager_columns.h"
#include "core/service_facts.h"
#include "handles/unique_resource.h"
#include "text/registry_name.h"

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// The SCM's current state of the service (SERVICE_RUNNING, SERVICE_STOPPED, ...);
// nothing when the SCM knows no service of that name. Throws SystemError on
// any other failure.
std::optional<DWORD> query_service_state(std::wstring_view service,
                                         const ComputerRoots& roots = local_roots());

// The state of every service the SCM knows (drivers included), from one
// question to the SCM; names compare as the registry compares them. Throws
// SystemError when the SCM cannot be asked.
RegistryNameMap<DWORD> query_all_service_states(const ComputerRoots& roots = local_roots());
// The state and process id of every service the SCM knows, from the same
// one question (SERVICE_STATUS_PROCESS's dwProcessId). Throws SystemError.
RegistryNameMap<ManagerListing>
query_all_listed_services(const ComputerRoots& roots = local_roots());
// Hands every service and driver the manager lists to `visit`, in the pages
// EnumServicesStatusExW gives (Microsoft Learn, "EnumServicesStatusExW
// function"); manager needs SC_MANAGER_ENUMERATE_SERVICE. Throws SystemError.
void for_each_listed_service(SC_HANDLE manager,
                             const std::function<void(const ENUM_SERVICE_STATUS_PROCESSW&)>& visit);

// The state of each service, in order, from one question to the SCM; nothing
// for a service it does not know. Throws SystemError when it cannot be asked.
std::vector<std::optional<DWORD>> query_service_states(const std::vector<std::wstring>& services,
                                                       const ComputerRoots& roots = local_roots());

// "Running", "Stopped", "Start pending", ...
std::wstring service_state_label(DWORD state);

// Called while the stop is waited for, with the time waited so far.
using StopProgress = std::function<void(std::chrono::milliseconds waited)>;

// Sends the stop control and waits until the service has stopped, at most
// `limit`; a stop request on `leave` ends the wait early (the service goes on
// stopping). Never throws: every failure is told in the outcome's message,
// naming running dependents or "access denied" when that is the cause.
StopOutcome stop_service(std::wstring_view service, std::chrono::milliseconds limit,
                         const StopProgress& progress, std::stop_token leave = {},
                         const ComputerRoots& roots = local_roots());
