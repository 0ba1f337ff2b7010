#include "core/change_runner.h"

#include "core/change_checks.h"
#include "core/change_confirmation.h"
#include "core/change_report.h"
#include "core/change_texts.h"
#include "core/command_backups.h"
#include "core/command_context.h"
#include "core/connection_texts.h"
#include "core/journal_recorder.h"
#include "core/restore_import.h"
#include "core/service_commands.h"
#include "core/start_type_file.h"
#include "core/value_writes.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace {

// One run of one plan: the steps in their order; every step that ends the
// command returns false after telling why.
class CommandRun {
  public:
    CommandRun(Computer& computer, ChangeFrontEnd& front_end, const RunnerSettings& settings,
               std::vector<UndoEntry>& undo_record, const ChangePlan& plan)
        : run_(computer, front_end, settings, plan), undo_record_(undo_record) {}

    ChangeOutcome run() {
        // One connection to the Service Control Manager for the whole command.
        const std::unique_ptr<CommandHold> held = run_.computer.hold_for_command();
        if (checks_before_confirmation(run_) && confirmation(run_) && prepare_writes()) {
            if (run_.settings.what_if)
                tell_what_would_be_written(run_);
            else
                write_and_report();
        }
        run_.front_end.command_finished(run_.outcome);
        return run_.outcome;
    }

  private:
    bool prepare_writes() {
        if (run_.settings.what_if)
            return line_break_refusal(run_) && what_if_writes_possible(run_);
        tell_first_step();
        return line_break_refusal(run_) && untouched_start_types() && backups();
    }

    // Told as soon as the person said yes: saving the untouched start types
    // and the first backups take a while before the first file is told.
    void tell_first_step() {
        if (run_.kind.one_key_import)
            return; // one key, one import
        if (run_.settings.backup)
            run_.tell_progress(BatchStep::backing_up, 0, keys().size());
        else
            run_.tell_progress(BatchStep::writing, 0, run_.changes.size());
        if (run_.touches_start_types())
            run_.tell_progress(BatchStep::saving_start_types, 0, run_.changes.size());
    }

    std::vector<KeyBackup> keys() {
        return keys_to_back_up(run_.kind, run_.plan, run_.changes, run_.computer);
    }

    // Before the first change only: every service's start type as it was.
    bool untouched_start_types() {
        if (!run_.touches_start_types())
            return true;
        try {
            if (std::optional<UntouchedSave> saved =
                    run_.computer.save_untouched_start_types_if_missing(
                        run_.settings.backups_folder))
                run_.front_end.log(saved_start_types_message(saved->count, saved->file));
            return true;
        } catch (...) {
            return run_.fail(start_types_not_saved_text(message_of_current_exception()));
        }
    }

    bool backups() {
        if (!run_.settings.backup)
            return true;
        const std::vector<KeyBackup> keys_backed_up = keys();
        if (keys_backed_up.empty())
            return true;
        const std::optional<std::wstring> failure = backups_.make(keys_backed_up);
        run_.outcome.backup_files = backups_.files();
        return !failure || run_.fail(*failure);
    }

    void discard_backups_of_nothing_written() {
        backups_.discard_if_nothing_written(!run_.touched.empty());
        run_.outcome.backup_files = backups_.files();
    }

    void write_and_report() {
        // A batch cancelled during its backups reads nothing again: nothing
        // of it will be written.
        if (!run_.cancelled() && !recheck_after_confirmation()) {
            discard_backups_of_nothing_written();
            return;
        }
        const bool journaled = !run_.cancelled() && journal_planned();
        if (run_.kind.one_key_import)
            restore_by_import();
        else
            write_each_value(run_, undo_record_);
        if (journaled)
            if (std::optional<std::wstring> problem = journal_.ended(run_.outcome))
                run_.front_end.log(*problem);
        discard_backups_of_nothing_written();
        if (run_.cancelled_at)
            backups_.discard_of_keys_never_written(run_.touched);
        run_.outcome.backup_files = backups_.files();
        report_changed_values();
        if (run_.failure_told)
            return;
        report_and_stop();
    }

    void report_changed_values() {
        const std::vector<ValueTarget> changed = values_changed_once(run_.touched);
        if (changed.empty())
            return;
        if (!run_.kind.one_key_import) // an import tells no steps
            run_.tell_progress(BatchStep::showing_changes, 0, changed.size());
        run_.front_end.values_changed(changed);
    }

    // What holds now for each service, then the stops and the last box: the
    // stops chosen in the confirmation come first, then one summary; without
    // that choice the summary comes first and the stop is offered after it.
    void report_and_stop() {
        const std::vector<std::wstring> running = report_service_states(
            services_written(run_.changes, run_.outcome.written, run_.stop_asked), run_.computer,
            run_.manager, run_.front_end);
        const ServiceCommandSettings stops{run_.settings.stop_limit, run_.settings.leave_waits};
        if (run_.stop_asked) {
            if (run_.stop_chosen && !run_.cancelled())
                stops_chosen_ = stop_one_by_one(running, run_.computer, run_.front_end, stops);
            if (!run_.settings.leave_waits.stop_requested())
                final_message();
            return;
        }
        final_message();
        if (!run_.cancelled()) // a person who cancelled is asked nothing more
            offer_to_stop(running, run_.computer, run_.front_end, stops);
    }

    void final_message() {
        if (only_instances_left() && run_.outcome.template_offer)
            return; // the template offer tells it
        tell_final_message(run_.front_end,
                           CommandAccount{run_.kind, run_.plan, run_.changes, run_.outcome,
                                          run_.cancelled_at, run_.failures_before_cancel,
                                          run_.put_back_lines, run_.restore_differing,
                                          stops_chosen_.outcomes, stops_chosen_.all_stopped});
    }

    // Every failure is an instance left alone: the offer says it all.
    bool only_instances_left() const {
        const std::vector<FailedTarget>& failed = run_.outcome.failed;
        return !run_.instances_left.empty() && run_.outcome.written.empty() &&
               std::all_of(failed.begin(), failed.end(), [](const FailedTarget& one) {
                   return one.message == PER_USER_NOT_WRITTEN;
               });
    }

    // Backups can take a while: just before the write, every value is read
    // again and compared with what the confirmation showed. Where another
    // hand changed one, the person is asked again (No leaves those keys as
    // they are now and writes the others). False when nothing is written.
    bool recheck_after_confirmation() {
        if (run_.confirmed.size() != run_.changes.size())
            return true;
        if (!run_.kind.one_key_import) // an import tells no steps
            run_.tell_progress(BatchStep::reading_again, 0, run_.changes.size());
        std::vector<ChangedSinceConfirmation> changed;
        std::set<std::wstring> changed_keys; // key_identity of each
        const std::vector<std::optional<std::optional<StoredValue>>> values =
            run_.values_of_changes_now();
        for (size_t index = 0; index < run_.changes.size() && index < values.size(); ++index) {
            const ValueTarget& target = run_.changes[index].target;
            const std::optional<std::optional<StoredValue>>& now = values[index];
            if (now == run_.confirmed[index])
                continue;
            changed.push_back({target, run_.confirmed_value(index), now ? *now : std::nullopt});
            changed_keys.insert(key_identity(target));
        }
        if (changed.empty())
            return true;
        if (run_.front_end.ask(
                QuestionKind::changed_since_confirmation, CHANGED_SINCE_TITLE,
                run_.naming_the_computer(changed_since_confirmation_question(changed))))
            return true;
        for (const ChangedSinceConfirmation& item : changed)
            run_.front_end.log(left_as_it_is_line(item.target, item.now));
        if (!run_.kind.all_or_nothing) {
            run_.left_as_they_are.assign(run_.changes.size(), false);
            for (size_t index = 0; index < run_.changes.size(); ++index)
                run_.left_as_they_are[index] =
                    changed_keys.contains(key_identity(run_.changes[index].target));
            if (std::find(run_.left_as_they_are.begin(), run_.left_as_they_are.end(), false) !=
                run_.left_as_they_are.end())
                return true;
        }
        run_.front_end.log(L"Nothing was written.");
        run_.outcome.status = ChangeStatus::declined;
        return false;
    }

    // The journal's record of every value about to be written, flushed
    // before the first write; true once it is kept.
    bool journal_planned() {
        std::vector<JournalValue> values;
        for (size_t index = 0; index < run_.changes.size(); ++index)
            if (!run_.changes[index].unfit_number && !run_.left_as_it_is(index))
                values.push_back(
                    {run_.changes[index].target,
                     index < run_.confirmed.size() ? run_.confirmed[index] : std::nullopt,
                     run_.changes[index].new_value});
        if (std::optional<std::wstring> problem =
                journal_.planned(run_.plan, std::move(values), run_.outcome.backup_files))
            run_.front_end.log(*problem);
        run_.outcome.journal_command = journal_.command();
        return !journal_.command().empty();
    }

    void restore_by_import() {
        RestoreImported imported =
            import_restore(run_.plan, run_.changes, run_.computer, run_.manager, run_.front_end);
        ChangeOutcome& outcome = run_.outcome;
        std::move(imported.touched.begin(), imported.touched.end(),
                  std::back_inserter(run_.touched));
        outcome.written = std::move(imported.written);
        outcome.failed = std::move(imported.failed);
        run_.new_record = std::move(imported.undo);
        run_.restore_differing = std::move(imported.differing);
        std::move(imported.put_back_lines.begin(), imported.put_back_lines.end(),
                  std::back_inserter(run_.put_back_lines));
        if (imported.failure) {
            run_.fail(*imported.failure);
            return;
        }
        settle_status(outcome);
        if (outcome.status == ChangeStatus::failed) // the import ran; the key is told as incomplete
            outcome.status = ChangeStatus::partial;
        if (!outcome.written.empty() || run_.changes.empty())
            keep_undo_record(run_, undo_record_);
        if (outcome.failed.empty() && outcome.written.empty())
            outcome.status = ChangeStatus::done;
    }

    CommandContext run_;
    std::vector<UndoEntry>& undo_record_;
    CommandBackups backups_{run_.computer, run_.front_end, run_.settings};
    JournalRecorder journal_{run_.settings.journal};
    StopsDone stops_chosen_; // what the stops chosen in the confirmation did, for the summary
};

} // namespace

ChangeRunner::ChangeRunner(Computer& computer, ChangeFrontEnd& front_end, RunnerSettings settings)
    : computer_(computer), front_end_(front_end), settings_(std::move(settings)) {}

std::optional<ChangePlan> ChangeRunner::undo_plan() const {
    if (undo_record_.empty())
        return std::nullopt;
    ChangePlan plan;
    plan.kind = ChangeKind::undo;
    if (!undo_command_.empty())
        plan.undoes = undo_command_;
    for (const UndoEntry& entry : undo_record_)
        plan.changes.push_back({entry.target, entry.before, LeftByProgram{entry.after}, {}});
    return plan;
}

ChangeOutcome ChangeRunner::run(const ChangePlan& plan) {
    ChangeOutcome outcome = CommandRun(computer_, front_end_, settings_, undo_record_, plan).run();
    // The undo record is this command's when it wrote something.
    if (!traits_of(plan.kind).undoes_last && !outcome.written.empty())
        undo_command_ = outcome.journal_command;
    // The templates go through the whole sequence again: their own warnings,
    // confirmation, backup and log.
    if (!outcome.template_offer)
        return outcome;
    const std::optional<std::wstring> computer = computer_.remote_name();
    const std::wstring& question = outcome.template_offer->question;
    if (front_end_.ask(QuestionKind::per_user_template, TEMPLATE_OFFER_TITLE,
                       computer ? question_on_computer(*computer, question) : question)) {
        ChangeOutcome templates =
            CommandRun(computer_, front_end_, settings_, undo_record_, outcome.template_offer->plan)
                .run();
        if (!templates.written.empty())
            undo_command_ = templates.journal_command;
        return templates;
    }
    return outcome;
}
