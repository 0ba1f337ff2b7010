// Pausing and resuming a service by hand through the Service Control Manager.
#pragma once

#include "system/computer_roots.h"

#include "core/computer.h"

#include <chrono>
#include <string_view>

// Sends SERVICE_CONTROL_PAUSE (or SERVICE_CONTROL_CONTINUE) and waits until
// the service is paused (running again), at most `limit`, calling progress
// while it waits. Never throws: every failure is told in the outcome.
ServiceStepOutcome pause_or_resume_service(std::wstring_view service, bool pause,
                                           std::chrono::milliseconds limit,
                                           const StopProgressCallback& progress,
                                           const ComputerRoots& roots = local_roots());
