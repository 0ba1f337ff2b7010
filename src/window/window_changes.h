// The window's changes: one runner with this computer and the window as
// its front end, run one command at a time; service starts and stops by hand
// go the same way. A close asked for while a
// command runs ends any service-stop wait and is taken when the command ends,
// so that no box of the command is destroyed unread.
#pragma once

#include "core/change_host.h"
#include "core/change_runner.h"
#include "core/service_commands.h"
#include "core/waiting_computer.h"
#include "system/journal_file.h"
#include "window/session_end_block.h"
#include "window/window_front_end.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <stop_token>

class WindowChanges final : public ChangeHost {
  public:
    // The commands use `computer` wrapped so that the window stays painted
    // and closable while it works (computer() below).
    // line_after_backup: see RunnerSettings.
    WindowChanges(HWND window, Computer& computer, WindowFrontEndCallbacks callbacks,
                  std::function<std::optional<std::wstring>(const std::wstring& file)>
                      line_after_backup = {});
    ~WindowChanges() override = default;
    WindowChanges(const WindowChanges&) = delete;
    WindowChanges& operator=(const WindowChanges&) = delete;

    // Runs the plan with or without a backup first; afterwards a close asked
    // for meanwhile is posted again.
    ChangeOutcome run(const ChangePlan& plan, bool backup) override;
    // Starts, stops or restarts the services the same way: the window stays
    // painted and closable while a service is waited for.
    ServiceCommandStatus run_service_command(ServiceCommand command,
                                             const std::vector<std::wstring>& services) override;
    // Runs work that prepares a command (reading a large file) off the
    // window's thread while the window paints; a close asked for meanwhile
    // waits for the work and is posted again afterwards. False when a close
    // was asked for: the caller goes no further. Rethrows what the work threw.
    bool run_before_command(const std::function<void()>& work) override;
    bool running() const noexcept override { return running_; }
    // Why the end of the session is held back now; empty when it is not.
    std::wstring session_end_reason() const override {
        return session_block_ ? session_block_->reason() : std::wstring();
    }
    // Running, and one of its boxes waits for the person.
    bool waiting_for_person() const noexcept override { return front_end_.waiting_for_person(); }
    // This session's last command, or else the journal's last of this computer.
    bool can_undo() const noexcept override { return runner_.can_undo() || journal_can_undo_; }
    std::optional<ChangePlan> undo_plan() const override { return runner_.undo_plan(); }
    const std::vector<UndoEntry>& undo_record() const noexcept { return runner_.undo_record(); }
    // The journal of this computer's commands, in the usual backups folder.
    ChangeJournal& journal() noexcept override { return *journal_; }

    // The computer as this window's commands use it: a call that can take a
    // while keeps the window painted and closable.
    Computer& computer() noexcept override { return waiting_computer_; }

    // The window was asked to close while a command runs.
    void close_when_done() override;

  private:
    // A fresh cancel for the next command, and the wait it leaves: a service
    // wait ends on the panel's Cancel or when the window closes.
    std::stop_token begin_command();
    // Keeps the window painted while a stop is waited for, and takes a close.
    void while_waiting() const;
    // Marks a command as running while `run` runs; a close asked for
    // meanwhile is posted again afterwards.
    template <typename Run> auto run_one_command(Run run);

    HWND window_;
    std::stop_source closing_;
    // The current command's: requested by a close or by the command's cancel.
    std::stop_source leave_waits_;
    std::optional<std::stop_callback<std::function<void()>>> leave_on_cancel_;
    WaitingComputer waiting_computer_;
    std::shared_ptr<JournalFile> journal_;
    WindowFrontEnd front_end_;
    ChangeRunner runner_;
    bool running_ = false;
    bool close_pending_ = false;
    std::optional<SessionEndBlock> session_block_; // while a change runs
    bool journal_can_undo_ = false;                // as the journal was read last
    void look_for_journal_undo();
};
