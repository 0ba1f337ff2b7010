// What a command tells once its writes are done: the values it changed, what
// holds now for each service whose Start it wrote, and its last box.
#pragma once

#include "core/batch_progress.h"
#include "core/change_kinds.h"
#include "core/change_runner.h"
#include "core/manager_start_types.h"

#include <optional>
#include <string>
#include <vector>

// A batch tells each step; a single key or value has no steps to tell.
void tell_batch_step(ChangeFrontEnd& front_end, BatchStep step, size_t done, size_t total);

// A batch names a service by its name, any other value by its path.
std::wstring summary_name(const ValueTarget& target);
// Whether the change counts in a batch's summary: services count once,
// however many of their values changed.
bool counts_in_summary(const ChangeKindTraits& kind, const ValueChange& change);

// Every value written to (verified or not), each once.
std::vector<ValueTarget> values_changed_once(const std::vector<ValueTarget>& touched);

// A service whose Start the command wrote.
struct ServiceWritten {
    std::wstring service;
    // Running, it is offered a stop: its new start type is Disabled, or
    // Manual where the confirmation offered the stop.
    bool stop_if_running = false;
};
std::vector<ServiceWritten> services_written(const std::vector<ValueChange>& changes,
                                             const std::vector<ValueTarget>& written,
                                             bool manual_offers_stop);

// Logs what holds now for each service (in effect now, or when Windows
// restarts, and why); returns those running that are offered a stop.
std::vector<std::wstring> report_service_states(const std::vector<ServiceWritten>& services,
                                                Computer& computer, ManagerStartTypes& manager,
                                                ChangeFrontEnd& front_end);

// What the last box of a command tells.
struct CommandAccount {
    const ChangeKindTraits& kind;
    const ChangePlan& plan;
    const std::vector<ValueChange>& changes;
    const ChangeOutcome& outcome;
    std::optional<size_t> cancelled_at;                 // the first change a cancel left unwritten
    size_t failures_before_cancel = 0;                  // outcome.failed before the cancel's own
    const std::vector<std::wstring>& put_back_lines;    // what writes lost and got back
    const std::vector<std::wstring>& restore_differing; // names not holding the file's data
    // The stops chosen in the confirmation, for the summary.
    const std::wstring& stop_outcomes;
    bool all_stopped = true;
};
void tell_final_message(ChangeFrontEnd& front_end, const CommandAccount& account);

// The failures of a batch, "Spooler (Access is denied.), ..." (a service by
// its name, any other value by its path).
std::wstring failure_list(const std::vector<FailedTarget>& failed, size_t count);
