// What runs the program's commands for a front end: one command at a time
// through the change runner, with the undo of the last one. The window's host
// keeps the window painted while it works; the workspace holds one for the
// computer worked on and makes a new one when that changes.
#pragma once

#include "core/change_journal.h"
#include "core/change_plan.h"
#include "core/change_runner.h"
#include "core/service_commands.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class ChangeHost {
  public:
    virtual ~ChangeHost() = default;

    // Runs the plan with or without a backup first.
    virtual ChangeOutcome run(const ChangePlan& plan, bool backup) = 0;
    // Starts, stops or restarts the services the same way.
    virtual ServiceCommandStatus run_service_command(ServiceCommand command,
                                                     const std::vector<std::wstring>& services) = 0;
    // Runs work that prepares a command; false when the front end is going
    // away meanwhile: the caller goes no further. Rethrows what the work threw.
    virtual bool run_before_command(const std::function<void()>& work) = 0;
    virtual bool running() const noexcept = 0;
    // Running, and one of its boxes waits for the person.
    virtual bool waiting_for_person() const noexcept = 0;
    // This session's last command, or else the journal's last of this computer.
    virtual bool can_undo() const noexcept = 0;
    // This session's last command put back; nothing when it made none.
    virtual std::optional<ChangePlan> undo_plan() const = 0;
    // The journal of this computer's commands.
    virtual ChangeJournal& journal() noexcept = 0;
    // Why the end of the session is held back now; empty when it is not.
    virtual std::wstring session_end_reason() const = 0;
    // The front end was asked to close while a command runs.
    virtual void close_when_done() = 0;
    // The computer as the host's commands use it (the window's keeps the
    // window painted while a call takes a while).
    virtual Computer& computer() noexcept = 0;
};
