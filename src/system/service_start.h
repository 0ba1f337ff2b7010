// Services started by hand through the Service Control Manager, and the facts
// a command by hand decides on (state, dependents).
#pragma once

#include "system/computer_roots.h"

#include "core/computer.h"

#include <chrono>
#include <functional>
#include <stop_token>
#include <string_view>

// Sends the start and waits until the service runs, at most `limit`; a stop
// request on `leave` ends the wait early (the service goes on starting).
// Never throws: every failure is told in the outcome's message, with the
// system's own words.
ServiceStepOutcome start_service(std::wstring_view service, std::chrono::milliseconds limit,
                                 const StopProgressCallback& progress, std::stop_token leave = {},
                                 const ComputerRoots& roots = local_roots());

// The facts a command by hand decides on, for each service in order: its state
// and, when asked for, the reasons others depend on it. Throws AppError.
std::vector<ServiceCommandFacts>
read_service_command_facts(const std::vector<std::wstring>& services, bool with_dependents,
                           const ComputerRoots& roots = local_roots());
