// Starting, stopping and restarting services by hand. The decision (what to
// ask, what to leave alone, what to do in which order) is made from facts
// read first; the run then asks once and works through the steps, one
// service at a time, each within a time limit.
#pragma once

#include "core/front_end.h"
#include "core/computer.h"
#include "core/service_facts.h"

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

enum class ServiceCommand { start, stop, restart };

enum class ServiceStepKind { stop, start };

struct ServiceStep {
    ServiceStepKind kind;
    std::wstring service;
    bool operator==(const ServiceStep&) const = default;
};

struct ServiceCommandDecision {
    // Services about to be stopped that others depend on: one question
    // before anything is done. Empty: no question.
    std::vector<ServiceWarning> dependents;
    // One log line for each service the command leaves alone, and why.
    std::vector<std::wstring> notes;
    // In selection order; a restart stops a service and starts it again
    // before it goes on to the next one.
    std::vector<ServiceStep> steps;
};

// Start: stopped services only. Stop: every service not stopped. Restart:
// stops a service that is not stopped, then starts it (a stopped one is only
// started). Services the SCM does not know are left alone.
ServiceCommandDecision decide_service_command(ServiceCommand command,
                                              const std::vector<ServiceCommandFacts>& facts);

struct ServiceCommandSettings {
    std::chrono::milliseconds limit{30000}; // per step
    std::stop_token leave;                  // the front end is closing: no further step
};

enum class ServiceCommandStatus { done, nothing_to_do, refused, declined, failed, left };

// The administrator check, the facts, the dependents question (No is the
// safe answer), then every step with its progress in the log. A failed step
// is logged and the next service still gets its turn (a restart does not
// start a service whose stop failed); the failures end in one error box.
// step_ended, when given, is told each step's outcome as it ends (the console's JSON).
using ServiceStepEnded = std::function<void(const ServiceStep&, const ServiceStepOutcome&)>;
ServiceCommandStatus run_service_command(ServiceCommand command,
                                         const std::vector<std::wstring>& services,
                                         Computer& computer, ChangeFrontEnd& front_end,
                                         const ServiceCommandSettings& settings,
                                         const ServiceStepEnded& step_ended = {});

// Stopping the services a change of start type left running: each in turn,
// its progress in the log; a wait left (the front end closing, the person
// cancelling it) ends the stops before the next service.
struct StopsDone {
    std::wstring outcomes; // one line for each service stopped or not
    bool all_stopped = true;
};
StopsDone stop_one_by_one(const std::vector<std::wstring>& services, Computer& computer,
                          ChangeFrontEnd& front_end, const ServiceCommandSettings& settings);

// Those of the services that run now; nothing when the states cannot be read
// (what uses them goes on without them).
std::vector<std::wstring> running_services(const std::vector<std::wstring>& services,
                                           Computer& computer);

// After a write that disabled running services: one question ("Stop
// service"), then the stops, then one box, unless a wait was left.
void offer_to_stop(const std::vector<std::wstring>& services, Computer& computer,
                   ChangeFrontEnd& front_end, const ServiceCommandSettings& settings);
