#include "core/change_checks.h"

#include "core/change_texts.h"
#include "core/connection_texts.h"
#include "core/start_changes.h"
#include "core/windows_names.h"
#include "registry_data/errors.h"
#include "registry_data/stored_value.h"

#include <algorithm>
#include <set>

namespace {

class Checks {
  public:
    explicit Checks(CommandContext& run) : run_(run) {}

    bool before_confirmation() {
        return field_checks() && unfit_number_refusal() && leave_equal_start_types_alone() &&
               nothing_to_do_check() && driver_only_question() && administrator_check() &&
               target_warnings() && service_guard();
    }

    // What the skipped steps would find before writing anything: a number no
    // DWORD holds, a key that cannot be opened, a backups folder that takes
    // no files. Reads only.
    bool what_if_writes_possible() {
        if (!unfit_number_refusal())
            return false;
        if (!run_.kind.one_key_import) // an import creates its key
            for (const ValueChange& change : run_.changes) {
                try {
                    run_.computer.read_value(change.target);
                } catch (...) {
                    return run_.fail(key_cannot_be_opened_text(change.target.path,
                                                               message_of_current_exception()));
                }
            }
        if (!run_.settings.backup && !run_.touches_start_types())
            return true;
        try {
            run_.computer.check_backups_folder(run_.settings.backups_folder);
            return true;
        } catch (...) {
            return run_.fail(no_backup_in_folder_text(message_of_current_exception()));
        }
    }

    bool field_checks() {
        if (!run_.kind.typed_fields) {
            run_.changes = run_.plan.changes;
            run_.number = run_.plan.number;
            return true;
        }
        if (!run_.plan.typed)
            return run_.end(ChangeStatus::nothing_to_do);
        const TypedDword& typed = *run_.plan.typed;
        if (std::optional<TypedFieldProblem> problem = typed_field_problem(typed.target)) {
            run_.front_end.tell_error(problem->title, problem->text);
            return run_.end(ChangeStatus::refused);
        }
        try {
            run_.number = parse_dword_from_text(typed.value_text);
        } catch (const AppError& error) {
            run_.front_end.tell_error(L"Invalid value", error.message());
            return run_.end(ChangeStatus::refused);
        }
        ValueChange change{typed.target, std::nullopt, {}, {}};
        if (std::optional<std::uint32_t> dword = run_.number->to_dword())
            change.new_value = dword_value(*dword);
        else
            change.unfit_number = run_.number;
        run_.changes.push_back(std::move(change));
        return true;
    }

    // A number no DWORD holds is refused before any question or backup: the
    // write would refuse it after both.
    bool unfit_number_refusal() {
        for (const ValueChange& change : run_.changes)
            if (change.unfit_number)
                return run_.fail(unfit_dword_text(*change.unfit_number));
        return true;
    }

    // A start type chosen from the menu leaves out the services that already
    // have it, in every front end: nothing to confirm, back up or count for
    // them. A value the person typed in the value editor is written as typed.
    bool leaves_equal_start_types_alone() const {
        switch (run_.kind.leaves_equal_start_types) {
        case KindLeavesEqualStartTypes::never:
            return false;
        case KindLeavesEqualStartTypes::always:
            return true;
        case KindLeavesEqualStartTypes::when_chosen_from_menu:
            return run_.plan.typed && run_.plan.typed->leave_if_already_set;
        }
        return false;
    }

    bool leave_equal_start_types_alone() {
        if (!leaves_equal_start_types_alone())
            return true;
        std::set<std::wstring> differing_keys; // key_identity of each
        for (const ValueChange& change : run_.changes) {
            const std::optional<std::optional<StoredValue>> now = run_.value_now(change.target);
            if (!now || *now != change.new_value || change.unfit_number ||
                run_.manager.uses_other_start_type(change.target, change.new_value))
                differing_keys.insert(key_identity(change.target));
        }
        const std::wstring words = run_.start_type_words();
        std::vector<ValueChange> kept;
        for (const ValueChange& change : run_.changes) {
            if (differing_keys.contains(key_identity(change.target))) {
                kept.push_back(change);
            } else if (std::optional<std::wstring> service =
                           service_of_start_target(change.target)) {
                run_.outcome.already_set.push_back(*service);
                run_.front_end.log(already_set_line(*service, words));
            }
        }
        run_.changes = std::move(kept);
        return true;
    }

    bool nothing_to_do_check() {
        switch (run_.kind.nothing_to_do) {
        case KindNothingToDo::restore_nothing_differs:
            if (!run_.changes.empty() || run_.plan.restore_creates_key)
                return true;
            run_.front_end.tell_information(
                RESTORE_PREVIEW_TITLE,
                restore_nothing_differs_text(run_.plan.restored_key, run_.plan.source_file));
            return run_.end(ChangeStatus::nothing_to_do);
        case KindNothingToDo::no_change_to_undo:
            if (!run_.changes.empty())
                return true;
            run_.front_end.tell_information(NO_UNDO_TITLE, NO_UNDO_TEXT);
            return run_.end(ChangeStatus::nothing_to_do);
        case KindNothingToDo::silent:
            return !run_.changes.empty() || run_.end(ChangeStatus::nothing_to_do);
        }
        return true;
    }

    bool driver_only_question() {
        if (!run_.kind.one_number || !run_.number || !is_driver_only(*run_.number))
            return true;
        if (std::none_of(run_.changes.begin(), run_.changes.end(), [](const ValueChange& change) {
                return is_start_value_name(change.target.name);
            }))
            return true;
        return run_.ask(QuestionKind::driver_only, DRIVER_ONLY_TITLE,
                        std::wstring(DRIVER_ONLY_QUESTION));
    }

    bool administrator_check() {
        if (run_.computer.is_admin())
            return true;
        // Elevating this program does not help on another computer: the
        // account has to be an administrator there.
        const std::optional<std::wstring> computer = run_.computer.remote_name();
        run_.front_end.tell_error(ADMINISTRATOR_REQUIRED_TITLE,
                                  computer ? administrator_needed_on(*computer)
                                           : std::wstring(ADMINISTRATOR_REQUIRED_TEXT));
        return run_.end(ChangeStatus::refused);
    }

    bool target_warnings() {
        if (!run_.kind.one_number)
            return true;
        std::vector<std::wstring> reasons;
        // A batch's values read in one go: see values_of_changes_now.
        const std::vector<std::optional<std::optional<StoredValue>>> values =
            run_.values_of_changes_now();
        for (size_t index = 0; index < run_.changes.size(); ++index) {
            const ValueChange& change = run_.changes[index];
            const bool created_is_unexpected = run_.kind.typed_fields
                                                   ? run_.plan.typed->created_is_unexpected
                                                   : is_start_value_name(change.target.name);
            TargetState state;
            if (index < values.size() && values[index]) {
                state.value = *values[index];
                state.key_readable = true;
            }
            for (std::wstring& reason :
                 target_warning_reasons(change.target, state, created_is_unexpected))
                reasons.push_back(std::move(reason));
        }
        return reasons.empty() || run_.ask(QuestionKind::target_warning, TARGET_WARNING_TITLE,
                                           target_warning_question(reasons));
    }

    bool service_guard() {
        std::vector<StartChange> start_changes =
            start_changes_of(run_.changes, run_.kind.one_number ? run_.number : std::nullopt);
        if (start_changes.empty())
            return true;
        std::vector<ServiceWarning> warnings;
        try {
            warnings = run_.computer.service_warnings(start_changes);
            name_warnings_as_windows_does(run_.computer, warnings);
        } catch (...) {
            // The guard only informs: what it cannot read never blocks a write.
            run_.front_end.log(guard_unreadable_line(message_of_current_exception()));
            return true;
        }
        return warnings.empty() ||
               run_.ask(QuestionKind::service_warning, service_warning_title(warnings),
                        service_warning_text(warnings, start_changes.size()));
    }

    bool line_break_refusal() {
        if (!run_.settings.backup)
            return true;
        for (const ValueChange& change : run_.changes) {
            std::wstring problem =
                run_.settings.without_backup_hint.empty()
                    ? backup_cannot_carry(change.target)
                    : backup_cannot_carry(change.target, run_.settings.without_backup_hint);
            if (!problem.empty())
                return run_.fail(problem);
        }
        return true;
    }

  private:
    CommandContext& run_;
};

} // namespace

bool checks_before_confirmation(CommandContext& run) {
    return Checks(run).before_confirmation();
}

bool line_break_refusal(CommandContext& run) {
    return Checks(run).line_break_refusal();
}

bool what_if_writes_possible(CommandContext& run) {
    return Checks(run).what_if_writes_possible();
}
