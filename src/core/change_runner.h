// The one sequence every write goes through, whatever asked for it (each
// step in a unit of its own, the kind's differences in change_kinds.h): the
// checks and warnings (field checks, driver-only question, administrator
// check, target warnings, service guard), the confirmation, the line-break
// refusal (before any export), the untouched start types saved (before the
// first change only), verified backups of every key, every value read again
// against the confirmation, the journal's record, then each value written,
// read back and logged, the undo record, values_changed for every changed
// value, what holds for each service and the stop offer.
#pragma once

#include "core/batch_progress.h"
#include "core/change_plan.h"
#include "core/change_journal.h"
#include "core/front_end.h"
#include "core/computer.h"
#include "core/manager_refusal.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

struct RunnerSettings {
    bool backup = true; // a verified .reg backup of every key first
    // Every check and every warning of the run (the confirmation is not asked),
    // then log what would be written and end as the run would; writes, backs
    // up and saves nothing.
    bool what_if = false;
    std::wstring backups_folder; // empty: the machine's usual folder
    // A line for the log after a backup file is told (where the backups are
    // kept, see backups_place.h); empty or nothing: no line.
    std::function<std::optional<std::wstring>(const std::wstring& file)> line_after_backup;
    // How the person turns the backup off, ending the line-break refusal;
    // empty: the window's check box.
    std::wstring without_backup_hint;
    std::chrono::milliseconds stop_limit{30000};
    std::stop_token leave_waits; // a stop request ends a stop wait early
    // The person cancelled: a batch takes no further backup and no further
    // write, and ends as a partial batch (what was written stays written).
    std::stop_token cancel;
    // Where each command that writes leaves its planned and its ended record;
    // nothing: no journal is kept.
    std::shared_ptr<ChangeJournal> journal;
};

enum class ChangeStatus { done, nothing_to_do, refused, declined, failed, partial };

struct FailedTarget {
    ValueTarget target;
    std::wstring message;
    // The Windows error number of a failed call; nothing where there is none.
    std::optional<unsigned long> error_code = {};
};

struct ChangeOutcome {
    ChangeStatus status = ChangeStatus::nothing_to_do;
    std::vector<ValueTarget> written;
    // Services left out because they already had the start type asked for
    // ("Spooler is already Disabled."): no backup, no write, not counted.
    std::vector<std::wstring> already_set;
    std::vector<FailedTarget> failed;
    std::vector<std::wstring> backup_files;
    // Per-user instances the manager refused, left unwritten: their templates
    // with the same start type, offered once the command ends.
    std::optional<TemplateOffer> template_offer;
    std::wstring journal_command; // the journal's id of the command; empty: none kept
};

// What the last command changed, value by value.
struct UndoEntry {
    ValueTarget target;
    std::optional<StoredValue> before; // nothing: the value did not exist
    std::optional<StoredValue> after;  // what the program left (nothing: removed)
};

class ChangeRunner {
  public:
    ChangeRunner(Computer& computer, ChangeFrontEnd& front_end, RunnerSettings settings = {});

    ChangeOutcome run(const ChangePlan& plan);

    RunnerSettings& settings() noexcept { return settings_; }
    // True when the last command left something to put back.
    bool can_undo() const noexcept { return !undo_record_.empty(); }
    // The plan that puts back every value of the last command; nothing when
    // there is nothing to undo.
    std::optional<ChangePlan> undo_plan() const;
    const std::vector<UndoEntry>& undo_record() const noexcept { return undo_record_; }

  private:
    Computer& computer_;
    ChangeFrontEnd& front_end_;
    RunnerSettings settings_;
    std::vector<UndoEntry> undo_record_;
    std::wstring undo_command_; // the journal's id of the command the undo record is of
};
