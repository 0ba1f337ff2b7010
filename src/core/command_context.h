// One run of one plan as the runner's steps share it: the plan and its row
// of the kind table, the changes as the checks left them, what the
// confirmation showed, what the writes did so far and the outcome. Every
// step that ends the command returns false after telling why (fail, end).
#pragma once

#include "core/batch_progress.h"
#include "core/change_kinds.h"
#include "core/change_runner.h"
#include "core/manager_start_types.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CommandContext {
    CommandContext(Computer& computer, ChangeFrontEnd& front_end, const RunnerSettings& settings,
                   const ChangePlan& plan);

    Computer& computer;
    ChangeFrontEnd& front_end;
    const RunnerSettings& settings;
    const ChangePlan& plan;
    const ChangeKindTraits& kind;

    ChangeOutcome outcome;
    std::vector<ValueChange> changes;
    std::optional<WholeNumber> number;
    // Each value as the confirmation showed it; nothing for an unreadable key.
    std::vector<std::optional<std::optional<StoredValue>>> confirmed;
    std::vector<std::optional<StoredValue>> undo_now; // undo: each value as the question showed it
    ManagerStartTypes manager;
    bool failure_told = false;
    bool stop_asked = false;  // the confirmation offered to stop the running services
    bool stop_chosen = false; // and its check box was ticked

    // What the writes did.
    std::vector<bool> left_as_they_are; // by change: kept out by the person after all
    std::vector<UndoEntry> new_record;
    std::vector<ValueTarget> touched;         // written to, verified or not
    InstancesLeft instances_left;             // per-user instances left alone
    std::optional<size_t> cancelled_at;       // the first change a cancel left unwritten
    size_t failures_before_cancel = 0;        // outcome.failed before the cancel's own
    std::vector<std::wstring> put_back_lines; // what writes lost and got back
    std::vector<std::wstring> restore_differing;

    bool end(ChangeStatus status);
    // The failure's box under the kind's title, and its log line.
    bool fail(const std::wstring& message);
    // A question. In what-if mode only the warnings are asked, answered as
    // the real run would answer them; the confirmation of a write that will
    // not happen is not.
    bool ask(QuestionKind question, std::wstring_view title, const std::wstring& text);
    // A question on another computer names it first; on this one it stays as it is.
    std::wstring naming_the_computer(const std::wstring& question) const;
    void tell_progress(BatchStep step, size_t done, size_t total) const;
    bool cancelled() const { return settings.cancel.stop_requested(); }

    // The value as it is now; nothing at all when its key cannot be read (a
    // key the write creates, or one that is gone).
    std::optional<std::optional<StoredValue>> value_now(const ValueTarget& target);
    // Each changed value as it is now, read in one go.
    std::vector<std::optional<std::optional<StoredValue>>> values_of_changes_now();
    std::optional<StoredValue> confirmed_value(size_t index) const;
    bool left_as_it_is(size_t index) const;

    // "Disabled", "Automatic (Delayed Start)": the start type the command gives.
    std::wstring start_type_words() const;
    bool touches_start_types() const;
    // The value as the log shows it after the write: a typed number with its
    // label ("4 (Disabled)"), any other data as it is.
    std::wstring new_value_text(const ValueChange& change) const;
};
