#include "core/change_runner.h"
#include "core/windows_names.h"
#include "text/counted_noun.h"

#include "core/batch_counts.h"
#include "core/key_side_effects.h"
#include "core/change_texts.h"
#include "core/connection_texts.h"
#include "core/in_effect_texts.h"
#include "core/manager_refusal.h"
#include "core/journal_recorder.h"
#include "core/service_wait.h"
#include "core/start_type_file.h"
#include "registry_data/stored_value.h"
#include "registry_data/errors.h"
#include "text/display_text.h"
#include "text/registry_name.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr std::wstring_view CONFIRM_TITLE = L"Confirm registry write";
constexpr std::wstring_view UNDO_TITLE = L"Confirm undo";
constexpr std::wstring_view RESTORE_TITLE = L"Restore from backup";
constexpr std::wstring_view TARGET_WARNING_TITLE = L"Check the write target";

std::wstring value_label(std::wstring_view name) {
    return name.empty() ? std::wstring(L"(Default)") : std::wstring(name);
}

std::wstring joined_value_names(const std::vector<std::wstring>& names) {
    std::wstring text;
    for (const std::wstring& name : names)
        text += (text.empty() ? L"" : L", ") + value_label(name);
    return text;
}

std::wstring failure_title(ChangeKind kind) {
    switch (kind) {
    case ChangeKind::undo:
        return L"Undo failed";
    case ChangeKind::restore:
        return L"Restore failed";
    default:
        return std::wstring(WRITE_FAILED_TITLE);
    }
}

std::wstring unfit_message(const WholeNumber& number) {
    return L"The value " + number.to_text() +
           L" does not fit in a DWORD (0 to 4294967295). Nothing was written.";
}

// The questions whose answer a front end takes from its settings (the
// console's --force), as opposed to the confirmation of the write itself.
bool is_warning(QuestionKind kind) {
    return kind == QuestionKind::driver_only || kind == QuestionKind::target_warning ||
           kind == QuestionKind::service_warning;
}

// A value the Service Control Manager sets itself: a service's Start or
// DelayedAutostart.
struct ManagerTarget {
    std::wstring service;
    ManagerSetting setting;
};

std::optional<ManagerTarget> manager_target_of(const ValueTarget& target) {
    if (std::optional<std::wstring> service = service_of_start_target(target))
        return ManagerTarget{*service, ManagerSetting::start_type};
    if (!same_registry_name(target.name, L"DelayedAutostart"))
        return std::nullopt;
    if (std::optional<std::wstring> service =
            service_of_start_target(ValueTarget{target.path, L"Start", target.ends}))
        return ManagerTarget{*service, ManagerSetting::delayed_start};
    return std::nullopt;
}

// A setting given to the manager, and how it took it.
struct ManagerRecord {
    ValueTarget target;
    ManagerTarget manager;
    ManagerTaken taken;
    RefusalCase refusal = RefusalCase::none;
    RefusedServiceFacts facts; // read only after a refusal
};

// A per-user instance the manager refused: nothing is written to it.
struct PerUserInstanceLeft {
    std::wstring service;
};

// The number the manager is given for a setting; nothing for data it has no
// such setting for (the registry alone takes it).
std::optional<std::uint32_t> manager_number(ManagerSetting setting,
                                            const std::optional<StoredValue>& wanted) {
    if (!wanted) // DelayedAutostart removed: no delayed start
        return setting == ManagerSetting::delayed_start ? std::optional<std::uint32_t>(0)
                                                        : std::nullopt;
    if (wanted->type != stored_type::dword)
        return std::nullopt;
    return stored_whole_number(*wanted)->to_dword();
}

// Start types 0 to 4 and a delayed flag of 0 or 1 are the manager's settings.
bool manager_takes(ManagerSetting setting, std::uint32_t number) {
    return number <= (setting == ManagerSetting::start_type ? 4u : 1u);
}

// The person cancelled a batch while its backups were made.
struct BackupsCancelled {};

// One text per value target: equal exactly when the targets are. No path or
// name holds a NUL, so the joined text is unique.
std::wstring target_identity(const ValueTarget& target) {
    std::wstring whole = target.path;
    whole += L'\0';
    whole += target.name;
    whole += target.ends == PathEnds::exact ? L'e' : L't';
    return whole;
}

std::wstring message_of_current_exception() {
    return current_exception_text(L"Unknown error.");
}

// One run of one plan: the steps in their order; every step that ends the
// command returns false after telling why.
class CommandRun {
  public:
    CommandRun(Computer& machine, ChangeFrontEnd& front_end, const RunnerSettings& settings,
               std::vector<UndoEntry>& undo_record, const ChangePlan& plan)
        : machine_(machine), front_end_(front_end), settings_(settings), undo_record_(undo_record),
          plan_(plan) {}

    ChangeOutcome run() {
        // One connection to the Service Control Manager for the whole command.
        const std::unique_ptr<CommandHold> held = machine_.hold_for_command();
        if (checks_and_questions() && prepare_writes()) {
            if (settings_.what_if)
                tell_what_would_be_written();
            else
                write_and_report();
        }
        front_end_.command_finished(outcome_);
        return outcome_;
    }

  private:
    bool end(ChangeStatus status) {
        outcome_.status = status;
        return false;
    }

    bool fail(const std::wstring& message) {
        failure_told_ = true;
        const std::wstring title = failure_title(plan_.kind);
        front_end_.log(title + L": " + message);
        front_end_.tell_error(title, message);
        return end(ChangeStatus::failed);
    }

    // A question on another computer names it first; on this one it stays as it is.
    std::wstring naming_the_computer(const std::wstring& question) const {
        const std::optional<std::wstring> computer = machine_.remote_name();
        return computer ? question_on_computer(*computer, question) : question;
    }

    // A question. In what-if mode only the warnings are asked, answered as
    // the real run would answer them; the confirmation of a write that will
    // not happen is not.
    bool ask(QuestionKind kind, std::wstring_view title, const std::wstring& text) {
        if (settings_.what_if && !is_warning(kind))
            return true;
        if (front_end_.ask(kind, title, naming_the_computer(text)))
            return true;
        return end(ChangeStatus::declined);
    }

    bool checks_and_questions() {
        return field_checks() && unfit_number_refusal() && leave_equal_start_types_alone() &&
               nothing_to_do_check() && driver_only_question() && administrator_check() &&
               target_warnings() && service_guard() && confirmation();
    }

    bool prepare_writes() {
        if (settings_.what_if)
            return line_break_refusal() && what_if_writes_possible();
        tell_first_step();
        return line_break_refusal() && untouched_start_types() && backups();
    }

    // Told as soon as the person said yes: saving the untouched start types
    // and the first backups take a while before the first file is told.
    void tell_first_step() {
        if (plan_.kind == ChangeKind::restore)
            return; // one key, one import
        if (settings_.backup)
            tell_progress(BatchStep::backing_up, 0, keys_to_back_up().size());
        else
            tell_progress(BatchStep::writing, 0, changes_.size());
        if (touches_start_types())
            tell_progress(BatchStep::saving_start_types, 0, changes_.size());
    }

    // What the skipped steps would find before writing anything: a number no
    // DWORD holds, a key that cannot be opened, a backups folder that takes
    // no files. Reads only.
    bool what_if_writes_possible() {
        for (const ValueChange& change : changes_)
            if (change.unfit_number)
                return fail(unfit_message(*change.unfit_number));
        if (plan_.kind != ChangeKind::restore) // a restore creates its key
            for (const ValueChange& change : changes_) {
                try {
                    machine_.read_value(change.target);
                } catch (...) {
                    return fail(L"The key " + shown_name(change.target.path) +
                                L" cannot be opened: " + message_of_current_exception() +
                                L"\n\nNothing was written.");
                }
            }
        if (!settings_.backup && !touches_start_types())
            return true;
        try {
            machine_.check_backups_folder(settings_.backups_folder);
            return true;
        } catch (...) {
            return fail(L"No backup could be made in the backups folder: " +
                        message_of_current_exception() + L"\n\nNothing was written.");
        }
    }

    bool field_checks() {
        if (plan_.kind != ChangeKind::apply_dword) {
            changes_ = plan_.changes;
            number_ = plan_.number;
            return true;
        }
        if (!plan_.typed)
            return end(ChangeStatus::nothing_to_do);
        const TypedDword& typed = *plan_.typed;
        if (typed.target.path.empty()) {
            front_end_.tell_error(L"Missing path", L"Enter or select a registry path.");
            return end(ChangeStatus::refused);
        }
        if (typed.target.name.empty()) {
            front_end_.tell_error(L"Missing value name",
                                  L"Enter a registry value name, for example Start.");
            return end(ChangeStatus::refused);
        }
        try {
            number_ = parse_dword_from_text(typed.value_text);
        } catch (const AppError& error) {
            front_end_.tell_error(L"Invalid value", error.message());
            return end(ChangeStatus::refused);
        }
        ValueChange change{typed.target, std::nullopt, {}, {}};
        if (std::optional<std::uint32_t> dword = number_->to_dword())
            change.new_value = dword_value(*dword);
        else
            change.unfit_number = number_;
        changes_.push_back(std::move(change));
        return true;
    }

    // A number no DWORD holds is refused before any question or backup: the
    // write would refuse it after both.
    bool unfit_number_refusal() {
        for (const ValueChange& change : changes_)
            if (change.unfit_number)
                return fail(unfit_message(*change.unfit_number));
        return true;
    }

    // The start type a set_start command gives, in the words of the start-type
    // menu: "Disabled", "Automatic (Delayed Start)". One command gives every
    // service the same start type, the delayed flag 1 included where set.
    std::wstring start_type_words() const {
        const bool delayed =
            std::any_of(changes_.begin(), changes_.end(), [](const ValueChange& change) {
                return same_registry_name(change.target.name, L"DelayedAutostart") &&
                       change.new_value &&
                       stored_whole_number(*change.new_value) == WholeNumber::from_unsigned(1);
            });
        const std::wstring words =
            number_ ? label_or(*number_, L"Start " + number_->to_text()) : L"set";
        return delayed ? words + L" (Delayed Start)" : words;
    }

    // The registry may already hold the start type while Windows still uses
    // another one (an earlier change that had to wait for a restart, or
    // another tool's direct edit): then the change is still to be made.
    bool manager_uses_other_start_type(const ValueChange& change) {
        const std::optional<std::wstring> service = service_of_start_target(change.target);
        if (!service || !change.new_value)
            return false;
        const std::optional<WholeNumber> wanted = stored_whole_number(*change.new_value);
        try {
            const std::optional<ManagerStartType> in_effect =
                machine_.start_type_in_manager(*service);
            return in_effect && wanted && WholeNumber::from_unsigned(in_effect->start) != *wanted;
        } catch (const std::exception&) {
            return false; // the manager cannot be asked: the registry's value is all there is
        }
    }

    // A start type chosen from the menu leaves out the services that already
    // have it, in every front end: nothing to confirm, back up or count for
    // them. A value the person typed in the value editor is written as typed.
    bool leaves_equal_start_types_alone() const {
        return plan_.kind == ChangeKind::set_start ||
               (plan_.kind == ChangeKind::apply_dword && plan_.typed &&
                plan_.typed->leave_if_already_set);
    }

    bool leave_equal_start_types_alone() {
        if (!leaves_equal_start_types_alone())
            return true;
        std::set<std::wstring> differing_keys; // registry_name_key of each
        for (const ValueChange& change : changes_) {
            const std::optional<std::optional<StoredValue>> now = value_now(change.target);
            if (!now || *now != change.new_value || change.unfit_number ||
                manager_uses_other_start_type(change))
                differing_keys.insert(registry_name_key(change.target.path));
        }
        const std::wstring words = start_type_words();
        std::vector<ValueChange> kept;
        for (const ValueChange& change : changes_) {
            if (differing_keys.contains(registry_name_key(change.target.path))) {
                kept.push_back(change);
                continue;
            }
            const std::optional<std::wstring> service = service_of_start_target(change.target);
            if (!service)
                continue;
            outcome_.already_set.push_back(*service);
            front_end_.log(*service + L" is already " + words + L".");
        }
        changes_ = std::move(kept);
        return true;
    }

    bool nothing_to_do_check() {
        if (plan_.kind == ChangeKind::restore && changes_.empty() && !plan_.restore_creates_key) {
            front_end_.tell_information(
                RESTORE_TITLE, restore_nothing_differs_text(plan_.restored_key, plan_.source_file));
            return end(ChangeStatus::nothing_to_do);
        }
        if (!changes_.empty() || plan_.kind == ChangeKind::restore)
            return true;
        if (plan_.kind == ChangeKind::undo)
            front_end_.tell_information(L"Undo last change",
                                        L"There is no change of this session to undo.");
        return end(ChangeStatus::nothing_to_do);
    }

    bool typed_number_plan() const {
        return plan_.kind == ChangeKind::apply_dword || plan_.kind == ChangeKind::set_start;
    }

    bool driver_only_question() {
        if (!typed_number_plan() || !number_ || !is_driver_only(*number_))
            return true;
        const bool names_start =
            std::any_of(changes_.begin(), changes_.end(), [](const ValueChange& change) {
                return is_start_value_name(change.target.name);
            });
        if (!names_start)
            return true;
        return ask(QuestionKind::driver_only, DRIVER_ONLY_TITLE,
                   std::wstring(DRIVER_ONLY_QUESTION));
    }

    bool administrator_check() {
        if (machine_.is_admin())
            return true;
        // Elevating this program does not help on another computer: the
        // account has to be an administrator there.
        const std::optional<std::wstring> computer = machine_.remote_name();
        front_end_.tell_error(
            L"Administrator required",
            computer ? administrator_needed_on(*computer)
                     : L"This change requires administrator rights. Restart the app as "
                       L"administrator.");
        return end(ChangeStatus::refused);
    }

    bool target_warnings() {
        if (!typed_number_plan())
            return true;
        std::vector<std::wstring> reasons;
        // A batch's values read in one go: see values_of_changes_now.
        const std::vector<std::optional<std::optional<StoredValue>>> values =
            values_of_changes_now();
        for (size_t index = 0; index < changes_.size(); ++index) {
            const ValueChange& change = changes_[index];
            const bool created_is_unexpected = plan_.kind == ChangeKind::apply_dword
                                                   ? plan_.typed->created_is_unexpected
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
        if (reasons.empty())
            return true;
        return ask(QuestionKind::target_warning, TARGET_WARNING_TITLE,
                   target_warning_question(reasons));
    }

    // The number a change writes to a service's Start, when it writes one.
    std::optional<WholeNumber> start_number(const ValueChange& change) const {
        if (typed_number_plan() && number_)
            return number_;
        if (change.new_value)
            return stored_whole_number(*change.new_value);
        return std::nullopt;
    }

    bool service_guard() {
        std::vector<StartChange> start_changes;
        for (const ValueChange& change : changes_) {
            std::optional<std::wstring> service = service_of_start_target(change.target);
            std::optional<WholeNumber> number = start_number(change);
            if (service && number)
                start_changes.push_back(StartChange{*service, *number});
        }
        if (start_changes.empty())
            return true;
        std::vector<ServiceWarning> warnings;
        try {
            warnings = machine_.service_warnings(start_changes);
            name_warnings_as_windows_does(machine_, warnings);
        } catch (...) {
            // The guard only informs: what it cannot read never blocks a write.
            front_end_.log(L"What Windows records about the services could not be read: " +
                           message_of_current_exception());
            return true;
        }
        if (warnings.empty())
            return true;
        return ask(QuestionKind::service_warning, service_warning_title(warnings),
                   service_warning_text(warnings, start_changes.size()));
    }

    // The value as it is now; nothing at all when its key cannot be read (a
    // key the write creates, or one that is gone).
    std::optional<std::optional<StoredValue>> value_now(const ValueTarget& target) {
        try {
            return machine_.read_value(target);
        } catch (const std::exception&) {
            return std::nullopt; // an unreadable key: the write says what is wrong
        }
    }

    // Every value as the confirmation shows it, read once, so that the write
    // can tell what changed after the person said yes.
    void remember_confirmed_values() { confirmed_ = values_of_changes_now(); }

    // Each changed value as it is now. A restore's values all lie in one key,
    // perhaps thousands of them: the machine reads them in one pass.
    std::vector<std::optional<std::optional<StoredValue>>> values_of_changes_now() {
        std::vector<std::optional<std::optional<StoredValue>>> values;
        values.reserve(changes_.size());
        if (plan_.kind == ChangeKind::restore) {
            std::vector<std::wstring> names;
            names.reserve(changes_.size());
            for (const ValueChange& change : changes_)
                names.push_back(change.target.name);
            for (std::optional<StoredValue>& value :
                 machine_.read_values_of_key(plan_.restored_key, PathEnds::exact, names))
                values.emplace_back(std::move(value));
            return values;
        }
        std::vector<ValueTarget> targets;
        targets.reserve(changes_.size());
        for (const ValueChange& change : changes_)
            targets.push_back(change.target);
        return machine_.read_values(targets);
    }

    std::optional<StoredValue> confirmed_value(size_t index) const {
        return index < confirmed_.size() && confirmed_[index] ? *confirmed_[index] : std::nullopt;
    }

    std::wstring current_start_text(size_t index) const {
        const std::optional<StoredValue> value = confirmed_value(index);
        return format_start_value(value ? stored_whole_number(*value) : std::nullopt);
    }

    std::wstring generic_confirmation() {
        std::wstring text = L"This will set " + counted_values(changes_.size()) + L":\n\n";
        for (size_t index = 0; index < changes_.size(); ++index) {
            const ValueChange& change = changes_[index];
            const std::optional<StoredValue> now = confirmed_value(index);
            text += shown_target(change.target) + L": " + held_text(now) + L" -> " +
                    (change.new_value ? held_text(change.new_value) : std::wstring(L"(removed)")) +
                    L"\n";
        }
        return text + L"\nContinue?";
    }

    // The DelayedAutostart a start-type command writes along with Start.
    std::optional<StoredValue> delayed_autostart_written() const {
        for (const ValueChange& change : changes_)
            if (same_registry_name(change.target.name, L"DelayedAutostart") && change.new_value)
                return change.new_value;
        return std::nullopt;
    }

    // Manual leaves a trigger-start service started by its triggers: the
    // confirmation says so. What cannot be read adds nothing.
    std::wstring with_triggers_named(const std::wstring& text) {
        if (!number_ || *number_ != WholeNumber::from_unsigned(3))
            return text;
        std::vector<std::wstring> services;
        for (const ValueChange& change : changes_)
            if (std::optional<std::wstring> service = service_of_start_target(change.target))
                services.push_back(*service);
        if (services.empty())
            return text;
        try {
            return with_trigger_start_line(text, machine_.trigger_started(services));
        } catch (...) {
            return text; // the question stands without the trigger line
        }
    }

    bool confirmation() {
        if (plan_.kind != ChangeKind::undo)
            remember_confirmed_values();
        switch (plan_.kind) {
        case ChangeKind::apply_dword:
            if (chosen_for_one_service())
                return one_service_confirmation();
            return ask(QuestionKind::confirmation, CONFIRM_TITLE,
                       with_triggers_named(apply_confirmation(changes_[0].target, *number_)));
        case ChangeKind::set_start: {
            std::vector<StartLine> lines;
            for (size_t index = 0; index < changes_.size(); ++index)
                if (std::optional<std::wstring> service =
                        service_of_start_target(changes_[index].target))
                    lines.push_back({*service, current_start_text(index)});
            if (lines.size() > 1)
                name_start_lines_as_windows_does(machine_, lines, MOST_SERVICES_NAMED);
            const std::wstring text =
                lines.size() == 1 && number_
                    ? single_start_confirmation(changes_[0].target, lines[0], *number_)
                : number_ ? batch_confirmation(lines, *number_)
                          : generic_confirmation();
            const std::wstring question = with_already_set_line(
                with_triggers_named(with_delayed_start_line(text, delayed_autostart_written())),
                outcome_.already_set.size(), start_type_words());
            const std::vector<std::wstring> running = running_services_to_offer_stop(lines);
            if (running.empty() || settings_.what_if)
                return ask(QuestionKind::confirmation, CONFIRM_TITLE, question);
            return ask_with_stop(question, running);
        }
        case ChangeKind::undo:
            return undo_confirmation();
        case ChangeKind::restore:
            return ask(QuestionKind::restore_preview, RESTORE_TITLE, plan_.restore_preview);
        case ChangeKind::put_back:
            return ask(QuestionKind::confirmation, CONFIRM_TITLE, generic_confirmation());
        }
        return false;
    }

    // A start type chosen from the table's menu for one row, as opposed to
    // a value typed in the value editor.
    bool chosen_for_one_service() const {
        return plan_.typed && plan_.typed->leave_if_already_set && number_ &&
               changes_.size() == 1 && service_of_start_target(changes_[0].target);
    }

    bool one_service_confirmation() {
        const StartLine line{*service_of_start_target(changes_[0].target), current_start_text(0)};
        const std::wstring question =
            with_triggers_named(single_start_confirmation(changes_[0].target, line, *number_));
        const std::vector<std::wstring> running = running_services_to_offer_stop({line});
        if (running.empty() || settings_.what_if)
            return ask(QuestionKind::confirmation, CONFIRM_TITLE, question);
        return ask_with_stop(question, running);
    }

    // Disabled or Manual from the table: the services running now, whose
    // stop the confirmation offers in its check box. Unreadable states offer
    // nothing (the write goes on without the offer).
    std::vector<std::wstring> running_services_to_offer_stop(const std::vector<StartLine>& lines) {
        if (!number_ || (*number_ != WholeNumber::from_unsigned(4) &&
                         *number_ != WholeNumber::from_unsigned(3)))
            return {};
        std::vector<std::wstring> services;
        for (const StartLine& line : lines)
            services.push_back(line.service);
        std::vector<std::optional<ServiceState>> states;
        try {
            states = machine_.service_states(services);
        } catch (...) {
            return {};
        }
        std::vector<std::wstring> running;
        for (size_t index = 0; index < services.size() && index < states.size(); ++index)
            if (states[index] == ServiceState::running)
                running.push_back(services[index]);
        return running;
    }

    // One question for the write and the stop: the check box, unticked
    // unless the person ticks it, stops them after the write.
    bool ask_with_stop(const std::wstring& question, const std::vector<std::wstring>& running) {
        stop_asked_ = true;
        const CheckedAnswer answer =
            front_end_.ask_with_check(QuestionKind::confirmation_with_stop, CONFIRM_TITLE,
                                      naming_the_computer(question), stop_now_check_text(running));
        if (!answer.yes)
            return end(ChangeStatus::declined);
        stop_chosen_ = answer.checked;
        return true;
    }

    bool undo_confirmation() {
        std::vector<UndoLine> lines;
        bool changed_since = false;
        try {
            for (const ValueChange& change : changes_) {
                UndoLine line{change.target, machine_.read_value(change.target), change.new_value,
                              std::nullopt, false};
                if (change.left_by_program) {
                    line.program_wrote = change.left_by_program->value;
                    line.changed_since = line.now != line.program_wrote;
                }
                changed_since = changed_since || line.changed_since;
                now_.push_back(line.now);
                confirmed_.push_back(line.now);
                lines.push_back(std::move(line));
            }
        } catch (...) {
            return fail(message_of_current_exception());
        }
        return ask(changed_since ? QuestionKind::undo_changed_since : QuestionKind::confirmation,
                   UNDO_TITLE, undo_question(lines));
    }

    bool line_break_refusal() {
        if (!settings_.backup)
            return true;
        for (const ValueChange& change : changes_) {
            std::wstring problem =
                settings_.without_backup_hint.empty()
                    ? backup_cannot_carry(change.target)
                    : backup_cannot_carry(change.target, settings_.without_backup_hint);
            if (!problem.empty())
                return fail(problem);
        }
        return true;
    }

    bool touches_start_types() const {
        return std::any_of(changes_.begin(), changes_.end(), [](const ValueChange& change) {
            return service_of_start_target(change.target).has_value();
        });
    }

    bool untouched_start_types() {
        if (!touches_start_types())
            return true;
        try {
            if (std::optional<UntouchedSave> saved =
                    machine_.save_untouched_start_types_if_missing(settings_.backups_folder))
                front_end_.log(saved_start_types_message(saved->count, saved->file));
            return true;
        } catch (...) {
            return fail(L"The start types could not be saved before the first change: " +
                        message_of_current_exception() + L"\n\nNothing was written.");
        }
    }

    std::vector<KeyBackup> keys_to_back_up() {
        std::vector<KeyBackup> keys;
        if (plan_.kind == ChangeKind::restore) {
            // The key as it is now, so that the restore can be undone too; a
            // key the restore creates has nothing to keep.
            if (machine_.key_exists(plan_.restored_key, PathEnds::exact))
                keys.push_back({plan_.restored_key, PathEnds::exact, std::nullopt});
            return keys;
        }
        std::unordered_set<std::wstring> seen; // key_identity of each
        for (const ValueChange& change : changes_) {
            if (!seen.insert(key_identity(change.target)).second)
                continue;
            keys.push_back({change.target.path, change.target.ends, change.target.name});
        }
        return keys;
    }

    bool backups() {
        if (!settings_.backup)
            return true;
        const std::vector<KeyBackup> keys = keys_to_back_up();
        if (keys.empty())
            return true;
        batch_backup_ = keys.size() > 1;
        backed_up_keys_ = keys;
        tell_progress(BatchStep::backing_up, 0, keys.size());
        auto written = [&](const std::wstring& file) {
            front_end_.log(L"Backup exported: " + file);
            if (settings_.line_after_backup)
                if (const std::optional<std::wstring> line = settings_.line_after_backup(file))
                    front_end_.log(*line);
            outcome_.backup_files.push_back(file);
            const size_t done = outcome_.backup_files.size();
            tell_progress(BatchStep::backing_up, done, keys.size());
            // A cancel pressed meanwhile ends the backups before the next.
            if (done < keys.size() && batch_backup_ && cancelled())
                throw BackupsCancelled{};
        };
        try {
            machine_.back_up_keys(keys, settings_.backups_folder, written);
            return true;
        } catch (const BackupsCancelled&) {
            return true; // the writes end before the first, as a batch cancelled there does
        } catch (const BackupFailed& error) {
            discard_backups_of_nothing_written();
            if (keys.size() == 1 || error.key_index() >= keys.size())
                return fail(error.message());
            return fail(L"Backup of " + last_key_name(keys[error.key_index()].path) + L" failed: " +
                        error.message() + L"\n\nNothing was written.");
        } catch (...) {
            discard_backups_of_nothing_written();
            return fail(message_of_current_exception());
        }
    }

    // The backups of a batch that wrote nothing would show in the history as
    // a change that never happened: they go, and the log says so. A single
    // key's backup stays, as its "Backup exported" line told.
    void discard_backups_of_nothing_written() {
        if (!batch_backup_ || outcome_.backup_files.empty() || !touched_.empty())
            return;
        const std::vector<std::wstring> kept = machine_.discard_backups(outcome_.backup_files);
        for (const std::wstring& file : outcome_.backup_files)
            if (std::find(kept.begin(), kept.end(), file) == kept.end())
                front_end_.log(L"Backup removed, since nothing was written: " + file);
            else
                front_end_.log(L"Backup could not be removed (nothing was written): " + file);
        outcome_.backup_files = kept;
    }

    // A cancelled batch that wrote some keys keeps their backups; those of
    // the keys it never wrote would show in the history as changes that
    // never happened, and go as a refused command's do.
    void discard_backups_of_keys_never_written() {
        if (!cancelled_at_ || touched_.empty())
            return;
        const std::vector<std::wstring> unwritten =
            backups_of_unwritten_keys(backed_up_keys_, outcome_.backup_files, touched_);
        if (unwritten.empty())
            return;
        const std::vector<std::wstring> kept = machine_.discard_backups(unwritten);
        // Hundreds of files: one line for those removed, one each for the rest.
        front_end_.log(L"Backups removed, since their keys were not written: " +
                       grouped_number(unwritten.size() - kept.size()) + L" of " +
                       grouped_number(unwritten.size()) + L".");
        for (const std::wstring& file : kept)
            front_end_.log(L"Backup could not be removed (its key was not written): " + file);
        std::erase_if(outcome_.backup_files, [&](const std::wstring& file) {
            return std::find(unwritten.begin(), unwritten.end(), file) != unwritten.end() &&
                   std::find(kept.begin(), kept.end(), file) == kept.end();
        });
    }

    std::wstring new_value_text(const ValueChange& change) const {
        if (typed_number_plan() && number_ &&
            (change.unfit_number || is_start_value_name(change.target.name) ||
             plan_.kind == ChangeKind::apply_dword))
            return number_->to_text() + L" (" + label_or(*number_, L"Custom") + L")";
        return change.new_value ? stored_value_text(*change.new_value) : std::wstring(L"(removed)");
    }

    void tell_what_would_be_written() {
        for (const ValueChange& change : changes_) {
            std::wstring now = L"unknown";
            try {
                if (std::optional<StoredValue> value = machine_.read_value(change.target))
                    now = stored_value_text(*value);
            } catch (...) {
                // What cannot be read now is logged as "unknown".
            }
            front_end_.log(L"Would set " + logged_target(change.target) + L": " + now + L" -> " +
                           new_value_text(change) + what_if_per_user_note(change.target));
        }
        outcome_.status = ChangeStatus::done;
    }

    // What the manager alone decides at the write: a per-user instance it
    // refuses is left alone then. Nothing for any other value.
    std::wstring what_if_per_user_note(const ValueTarget& target) {
        const std::optional<ManagerTarget> manager = manager_target_of(target);
        if (!manager)
            return L"";
        return per_user_what_if_note(read_refused_service_facts(machine_, manager->service));
    }

    // A batch tells each step; a single key or value has no steps to tell.
    void tell_progress(BatchStep step, size_t done, size_t total) {
        if (total > 1)
            front_end_.batch_progress(BatchProgress{step, done, total});
    }

    bool cancelled() const { return settings_.cancel.stop_requested(); }

    void write_and_report() {
        // A batch cancelled during its backups reads nothing again: nothing
        // of it will be written.
        if (!cancelled() && !recheck_after_confirmation()) {
            discard_backups_of_nothing_written();
            return;
        }
        const bool journaled = !cancelled() && journal_planned();
        if (plan_.kind == ChangeKind::restore)
            import_restore();
        else
            write_each_value();
        if (journaled)
            journal_ended();
        discard_backups_of_nothing_written();
        discard_backups_of_keys_never_written();
        report_changed_keys();
        if (failure_told_)
            return;
        std::vector<std::wstring> running = report_service_states();
        if (stop_asked_) {
            // The confirmation asked already: the stops come first, then one summary.
            if (stop_chosen_ && !cancelled())
                stop_chosen_services(running);
            if (!settings_.leave_waits.stop_requested())
                final_message();
            return;
        }
        final_message();
        if (!cancelled()) // a person who cancelled is asked nothing more
            offer_to_stop(running);
    }

    // Backups can take a while: just before the write, every value is read
    // again and compared with what the confirmation showed. Where another
    // hand changed one, the person is asked again (No leaves those keys as
    // they are now and writes the others). False when nothing is written.
    bool recheck_after_confirmation() {
        if (confirmed_.size() != changes_.size())
            return true;
        if (plan_.kind != ChangeKind::restore) // a restore tells no steps
            tell_progress(BatchStep::reading_again, 0, changes_.size());
        std::vector<ChangedSinceConfirmation> changed;
        std::set<std::wstring> changed_keys; // registry_name_key of each
        const std::vector<std::optional<std::optional<StoredValue>>> values =
            values_of_changes_now();
        for (size_t index = 0; index < changes_.size() && index < values.size(); ++index) {
            const ValueTarget& target = changes_[index].target;
            const std::optional<std::optional<StoredValue>>& now = values[index];
            if (now == confirmed_[index])
                continue;
            changed.push_back({target, confirmed_value(index), now ? *now : std::nullopt});
            changed_keys.insert(registry_name_key(target.path));
        }
        if (changed.empty())
            return true;
        if (front_end_.ask(QuestionKind::changed_since_confirmation, CHANGED_SINCE_TITLE,
                           naming_the_computer(changed_since_confirmation_question(changed))))
            return true;
        for (const ChangedSinceConfirmation& item : changed)
            front_end_.log(L"Left as it is (changed since the confirmation): " +
                           logged_target(item.target) + L": " + held_text(item.now));
        // One import or one typed value: all or nothing.
        if (plan_.kind != ChangeKind::restore && plan_.kind != ChangeKind::apply_dword) {
            left_as_they_are_.assign(changes_.size(), false);
            size_t left = 0;
            for (size_t index = 0; index < changes_.size(); ++index)
                if (changed_keys.contains(registry_name_key(changes_[index].target.path))) {
                    left_as_they_are_[index] = true;
                    ++left;
                }
            if (left < changes_.size())
                return true;
        }
        front_end_.log(L"Nothing was written.");
        outcome_.status = ChangeStatus::declined;
        return false;
    }

    // The journal's record of every value about to be written, flushed
    // before the first write; true once it is kept.
    bool journal_planned() {
        std::vector<JournalValue> values;
        for (size_t index = 0; index < changes_.size(); ++index)
            if (!changes_[index].unfit_number && !left_as_it_is(index))
                values.push_back({changes_[index].target,
                                  index < confirmed_.size() ? confirmed_[index] : std::nullopt,
                                  changes_[index].new_value});
        if (std::optional<std::wstring> problem =
                journal_.planned(plan_, std::move(values), outcome_.backup_files))
            front_end_.log(*problem);
        outcome_.journal_command = journal_.command();
        return !journal_.command().empty();
    }

    void journal_ended() {
        if (std::optional<std::wstring> problem = journal_.ended(outcome_))
            front_end_.log(*problem);
    }

    bool left_as_it_is(size_t index) const {
        return index < left_as_they_are_.size() && left_as_they_are_[index];
    }

    // The value as the write should leave it; throws for a number no DWORD holds.
    const std::optional<StoredValue>& wanted_value(const ValueChange& change) const {
        if (change.unfit_number)
            throw ValidationError(unfit_message(*change.unfit_number));
        return change.new_value;
    }

    void write_one(const ValueChange& change, size_t index) {
        std::optional<StoredValue> before;
        bool before_known = false;
        try {
            before = machine_.read_value(change.target);
            before_known = true;
        } catch (...) {
            // A key that cannot be read yet: the write reports what is wrong.
        }
        const std::optional<StoredValue>& wanted = wanted_value(change);
        leave_per_user_instance_alone(change.target);
        const KeyBeforeWrite key_before =
            read_key_before_write(machine_, change.target.path, change.target.ends);
        // What the manager took, it wrote to the registry itself.
        const bool manager_wrote = set_through_manager(change.target, wanted) && wanted;
        leave_per_user_instance_alone(change.target);
        if (wanted && !manager_wrote)
            machine_.write_value(change.target, *wanted);
        else if (!wanted && (before || !before_known))
            machine_.delete_value(change.target);
        if (before_known)
            new_record_.push_back(UndoEntry{change.target, before, wanted});
        touched_.push_back(change.target);
        if (plan_.kind == ChangeKind::undo) {
            const std::optional<StoredValue>& now = index < now_.size() ? now_[index] : before;
            front_end_.log(L"Undid " + logged_target(change.target) + L": " + held_text(now) +
                           L" -> " + (wanted ? held_text(wanted) : std::wstring(L"(removed)")));
        } else {
            front_end_.log(L"Set " + logged_target(change.target) + L": " +
                           (before ? stored_value_text(*before) : std::wstring(L"unknown")) +
                           L" -> " + new_value_text(change));
        }
        // Told before the read-back, which may fail: what was lost goes back either way.
        put_back_what_the_write_lost(key_before, {change.target.name},
                                     manager_wrote ? KeyWriter::manager : KeyWriter::registry,
                                     writer_label(change.target));
        const std::optional<StoredValue> after = machine_.read_value(change.target);
        if (after != wanted)
            throw AppError(shown_target(change.target) + L" holds " + held_text(after) +
                           L" after the write, not " + held_text(wanted) + L".");
        if (std::optional<std::wstring> differs = manager_disagreement(change.target))
            throw AppError(*differs);
        outcome_.written.push_back(change.target);
    }

    // The service, or the key, a put-back line begins with.
    static std::wstring writer_label(const ValueTarget& target) {
        const std::optional<std::wstring> service =
            service_of_start_target(ValueTarget{target.path, L"Start", target.ends});
        return service ? *service : shown_name(target.path);
    }

    // The rest of the key as it was before the write: what the write lost or
    // changed unasked is put back, and the log and the last box say so.
    void put_back_what_the_write_lost(const KeyBeforeWrite& before,
                                      const std::vector<std::wstring>& asked, KeyWriter writer,
                                      const std::wstring& who) {
        if (std::optional<std::wstring> line =
                put_back_unasked_changes(machine_, before, asked, writer, who)) {
            front_end_.log(*line);
            put_back_lines_.push_back(std::move(*line));
        }
    }

    std::wstring with_put_back_lines(const std::wstring& text) const {
        return text_with_put_back_lines(text, put_back_lines_);
    }

    // Gives a service's start type (or delayed flag) to the Service Control
    // Manager, which acts on it now and writes the registry itself; true when
    // it took it. What it did not take is written to the registry alone and
    // takes effect when Windows restarts (the manager reads the services key
    // at boot): the outcome is kept for the report.
    bool set_through_manager(const ValueTarget& target, const std::optional<StoredValue>& wanted) {
        const std::optional<ManagerTarget> manager = manager_target_of(target);
        if (!manager)
            return false;
        const std::optional<std::uint32_t> number = manager_number(manager->setting, wanted);
        if (!number)
            return false;
        ManagerOutcome outcome{ManagerAnswer::refused, std::wstring(NO_MANAGER_START_TYPE),
                               std::nullopt};
        if (manager_takes(manager->setting, *number))
            outcome = machine_.set_start_type_through_manager(manager->service, manager->setting,
                                                              *number);
        ManagerRecord record{target, *manager, ManagerTaken{*number, outcome}, RefusalCase::none,
                             RefusedServiceFacts{}};
        if (outcome.answer != ManagerAnswer::applied) {
            record.facts = read_refused_service_facts(machine_, manager->service);
            record.refusal = refusal_case(outcome, manager->setting, *number, record.facts);
        }
        manager_records_.push_back(std::move(record));
        return outcome.answer == ManagerAnswer::applied;
    }

    // Throws PerUserInstanceLeft for any value of an instance whose setting
    // the manager refused: Windows makes the instance again from its
    // template at sign-in, so the registry write would not last either.
    void leave_per_user_instance_alone(const ValueTarget& target) const {
        const std::optional<ManagerTarget> manager = manager_target_of(target);
        if (!manager)
            return;
        for (const ManagerRecord& record : manager_records_)
            if (record.refusal == RefusalCase::per_user_instance &&
                same_registry_name(record.manager.service, manager->service))
                throw PerUserInstanceLeft{manager->service};
    }

    // Logs the instance once and keeps it for the template offer.
    void tell_instance_left(const ValueChange& change, const std::wstring& service) {
        outcome_.failed.push_back({change.target, std::wstring(PER_USER_NOT_WRITTEN)});
        for (const ManagerRecord& record : manager_records_)
            if (record.refusal == RefusalCase::per_user_instance &&
                same_registry_name(record.manager.service, service)) {
                if (instances_left_.add(service, record.facts.template_name))
                    front_end_.log(per_user_refusal_line(service, record.taken.outcome,
                                                         record.facts.template_name));
                return;
            }
    }

    // Every failure is an instance left alone: the offer says it all.
    bool only_instances_left() const {
        return !instances_left_.empty() && outcome_.written.empty() &&
               std::all_of(outcome_.failed.begin(), outcome_.failed.end(),
                           [](const FailedTarget& failed) {
                               return failed.message == PER_USER_NOT_WRITTEN;
                           });
    }

    // The templates of the instances left, with the same start type, for a
    // command that gives one start type to all.
    void keep_template_offer() {
        if (instances_left_.empty() || !number_ ||
            (plan_.kind != ChangeKind::set_start && plan_.kind != ChangeKind::apply_dword))
            return;
        std::optional<std::uint32_t> delayed;
        if (std::optional<StoredValue> value = delayed_autostart_written())
            if (std::optional<WholeNumber> whole = stored_whole_number(*value))
                delayed = whole->to_dword();
        outcome_.template_offer = instances_left_.offer(*number_, delayed, start_type_words());
    }

    // What the manager uses after it took a setting, when that is not what it
    // was given; nothing when it agrees or did not take the setting.
    std::optional<std::wstring> manager_disagreement(const ValueTarget& target) {
        const ManagerRecord* record = manager_record_of(target);
        if (!record || record->taken.outcome.answer != ManagerAnswer::applied)
            return std::nullopt;
        const std::wstring& service = record->manager.service;
        const std::optional<ManagerStartType> used = machine_.start_type_in_manager(service);
        if (!used)
            return service + L": the Service Control Manager no longer knows this service after "
                             L"the write.";
        const std::uint32_t number = record->taken.number;
        if (record->manager.setting == ManagerSetting::start_type && used->start != number)
            return service + L": the Service Control Manager uses " + start_type_name(used->start) +
                   L" after the write, not " + start_type_name(number) + L".";
        if (record->manager.setting == ManagerSetting::delayed_start && used->delayed &&
            *used->delayed != (number == 1))
            return service + L": the Service Control Manager " +
                   (*used->delayed ? L"keeps" : L"has no") + L" delayed start after the write.";
        return std::nullopt;
    }

    const ManagerRecord* manager_record_of(const ValueTarget& target) const {
        for (auto record = manager_records_.rbegin(); record != manager_records_.rend(); ++record)
            if (record->target == target)
                return &*record;
        return nullptr;
    }

    std::optional<ManagerTaken> manager_taken(const std::wstring& service,
                                              ManagerSetting setting) const {
        for (auto record = manager_records_.rbegin(); record != manager_records_.rend(); ++record)
            if (record->manager.setting == setting &&
                same_registry_name(record->manager.service, service))
                return record->taken;
        return std::nullopt;
    }

    // The error number of what the write threw, when the system gave one.
    static std::optional<unsigned long> system_code_of_current() {
        try {
            throw;
        } catch (const SystemError& error) {
            return error.code();
        } catch (...) {
            return std::nullopt;
        }
    }

    void write_each_value() {
        const bool single = changes_.size() == 1;
        for (size_t index = 0; index < changes_.size(); ++index) {
            const ValueChange& change = changes_[index];
            tell_progress(BatchStep::writing, index, changes_.size());
            // A cancel pressed before or meanwhile ends the batch before this write.
            if (cancelled() && !single) {
                leave_the_rest_cancelled(index);
                break;
            }
            if (left_as_it_is(index)) {
                outcome_.failed.push_back(
                    {change.target, L"changed since the confirmation; left as it is"});
                continue;
            }
            try {
                write_one(change, index);
            } catch (const PerUserInstanceLeft& left) {
                tell_instance_left(change, left.service);
            } catch (const ConnectionLost& lost) {
                leave_the_rest_unwritten(index, lost.message());
                break;
            } catch (...) {
                const std::wstring message = message_of_current_exception();
                outcome_.failed.push_back({change.target, message, system_code_of_current()});
                if (single)
                    fail(message);
                else
                    front_end_.log(failure_title(plan_.kind) + L": " +
                                   logged_target(change.target) + L": " + message);
            }
        }
        // The last write counted too, while what follows it runs.
        if (!cancelled_at_)
            tell_progress(BatchStep::writing, changes_.size(), changes_.size());
        settle_status();
        keep_undo_record();
        keep_template_offer();
    }

    // The computer is gone: this value and every one after it stay unwritten,
    // each told as failed, and the batch ends as a partial one does.
    void leave_the_rest_unwritten(size_t from, const std::wstring& message) {
        front_end_.log(failure_title(plan_.kind) + L": " + message);
        for (size_t index = from; index < changes_.size(); ++index)
            outcome_.failed.push_back(
                {changes_[index].target, index == from ? message : std::wstring(L"not written")});
    }

    // The person cancelled: what was written stays, the rest is told as not
    // written, and the batch ends as a partial one does.
    void leave_the_rest_cancelled(size_t from) {
        front_end_.log(batch_cancelled_text(outcome_.written.size(), changes_.size()));
        cancelled_at_ = from;
        failures_before_cancel_ = outcome_.failed.size();
        std::vector<std::wstring> names;
        for (size_t index = from; index < changes_.size(); ++index)
            if (counts_in_summary(changes_[index]))
                names.push_back(summary_name(changes_[index].target));
        front_end_.log(not_written_line(names));
        for (size_t index = from; index < changes_.size(); ++index)
            outcome_.failed.push_back({changes_[index].target, index == from
                                                                   ? std::wstring(L"cancelled")
                                                                   : std::wstring(L"not written")});
    }

    void settle_status() {
        if (outcome_.failed.empty())
            outcome_.status = ChangeStatus::done;
        else if (outcome_.written.empty())
            outcome_.status = ChangeStatus::failed;
        else
            outcome_.status = ChangeStatus::partial;
    }

    void keep_undo_record() {
        if (plan_.kind == ChangeKind::undo) {
            // One step back, not a toggle: what was put back leaves the record.
            std::erase_if(undo_record_, [&](const UndoEntry& entry) {
                return std::any_of(
                    outcome_.written.begin(), outcome_.written.end(),
                    [&](const ValueTarget& target) { return target == entry.target; });
            });
            return;
        }
        if (!new_record_.empty())
            undo_record_ = std::move(new_record_);
    }

    void import_restore() {
        std::vector<ImportedValue> values;
        std::vector<std::wstring> names;
        values.reserve(changes_.size());
        names.reserve(changes_.size());
        for (const ValueChange& change : changes_) {
            values.push_back({change.target.name, change.new_value});
            names.push_back(change.target.name);
        }
        // Nothing for a key the restore creates.
        const std::vector<std::optional<StoredValue>> before =
            machine_.read_values_of_key(plan_.restored_key, PathEnds::exact, names);
        const KeyBeforeWrite key_before =
            read_key_before_write(machine_, plan_.restored_key, PathEnds::exact);
        front_end_.log(L"Importing " + counted_values(values.size()) + L" into " +
                       plan_.restored_key + L"...");
        try {
            machine_.import_key(plan_.restored_key, values);
        } catch (...) {
            fail(message_of_current_exception());
            return;
        }
        const std::vector<std::optional<StoredValue>> after =
            machine_.read_values_of_key(plan_.restored_key, PathEnds::exact, names);
        // The key as imported, before the manager is given its start type.
        const KeyBeforeWrite key_imported =
            read_key_before_write(machine_, plan_.restored_key, PathEnds::exact);
        std::vector<std::wstring> differing;
        for (size_t index = 0; index < changes_.size(); ++index) {
            const ValueChange& change = changes_[index];
            const std::optional<StoredValue>& now = after[index];
            touched_.push_back(change.target);
            std::optional<std::wstring> differs;
            if (now == change.new_value)
                differs = give_imported_to_manager(change);
            if (now == change.new_value && !differs) {
                outcome_.written.push_back(change.target);
                new_record_.push_back({change.target, before[index], change.new_value});
            } else if (differs) {
                front_end_.log(*differs);
                outcome_.failed.push_back({change.target, *differs});
            } else {
                differing.push_back(change.target.name);
                outcome_.failed.push_back({change.target, L"does not hold the file's data"});
            }
        }
        restore_differing_ = differing;
        if (!put_back_what_the_restore_lost(key_before, key_imported, names))
            return;
        settle_status();
        if (outcome_.status == ChangeStatus::failed)
            outcome_.status =
                ChangeStatus::partial; // the import ran; the key is told as incomplete
        if (!outcome_.written.empty() || changes_.empty())
            keep_undo_record();
        if (outcome_.failed.empty() && outcome_.written.empty())
            outcome_.status = ChangeStatus::done;
    }

    // What the manager changed in the key as imported (the file's values
    // included), then what the import changed beyond the file's values.
    bool put_back_what_the_restore_lost(const KeyBeforeWrite& before_import,
                                        const KeyBeforeWrite& imported,
                                        const std::vector<std::wstring>& names) {
        const std::wstring who =
            writer_label(ValueTarget{plan_.restored_key, L"", PathEnds::exact});
        std::vector<std::wstring> given_to_manager;
        for (const ManagerRecord& record : manager_records_)
            if (record.taken.outcome.answer == ManagerAnswer::applied)
                given_to_manager.push_back(record.target.name);
        try {
            if (!given_to_manager.empty())
                put_back_what_the_write_lost(imported, given_to_manager, KeyWriter::manager, who);
            put_back_what_the_write_lost(before_import, names, KeyWriter::registry, who);
            return true;
        } catch (...) {
            fail(message_of_current_exception());
            return false;
        }
    }

    // The import wrote a start type to the registry; the manager is given the
    // same so that it acts on it now. Tells a disagreement after it took it.
    std::optional<std::wstring> give_imported_to_manager(const ValueChange& change) {
        try {
            set_through_manager(change.target, change.new_value);
            return manager_disagreement(change.target);
        } catch (...) {
            return message_of_current_exception();
        }
    }

    void report_changed_keys() {
        // A restore touches as many values as its file holds: a set, not a
        // walk over those told so far for each one.
        std::unordered_set<std::wstring> told;
        told.reserve(touched_.size());
        std::vector<ValueTarget> changed;
        for (const ValueTarget& target : touched_) {
            if (told.insert(target_identity(target)).second)
                changed.push_back(target);
        }
        if (!changed.empty()) {
            if (plan_.kind != ChangeKind::restore)
                tell_progress(BatchStep::showing_changes, 0, changed.size());
            front_end_.values_changed(changed);
        }
    }

    // Logs what holds now for every service whose Start was written (in
    // effect now, or when Windows restarts, and why); the running ones whose
    // new start type is Disabled.
    std::vector<std::wstring> report_service_states() {
        std::vector<std::wstring> services;
        std::vector<bool> disabled;
        // Thousands of changes: each written value found by its identity.
        std::unordered_map<std::wstring, const ValueChange*> change_of;
        change_of.reserve(changes_.size());
        for (const ValueChange& change : changes_)
            change_of[target_identity(change.target)] = &change; // the last one, as before
        for (const ValueTarget& target : outcome_.written) {
            std::optional<std::wstring> service = service_of_start_target(target);
            if (!service)
                continue;
            services.push_back(*service);
            std::optional<StoredValue> value;
            if (const auto found = change_of.find(target_identity(target));
                found != change_of.end())
                value = found->second->new_value;
            const std::optional<WholeNumber> number =
                value ? stored_whole_number(*value) : std::nullopt;
            // Manual too when the confirmation offered the stop.
            disabled.push_back(number &&
                               (*number == WholeNumber::from_unsigned(4) ||
                                (stop_asked_ && *number == WholeNumber::from_unsigned(3))));
        }
        if (services.empty())
            return {};
        std::vector<std::optional<ServiceState>> states(services.size());
        tell_progress(BatchStep::reading_states, 0, services.size());
        try {
            states = machine_.service_states(services);
            states.resize(services.size());
        } catch (...) {
            front_end_.log(message_of_current_exception());
        }
        std::vector<std::wstring> running;
        for (size_t index = 0; index < services.size(); ++index) {
            for (const std::wstring& line :
                 in_effect_lines(effect_of(services[index], states[index])))
                front_end_.log(line);
            if (states[index] == ServiceState::running && disabled[index])
                running.push_back(services[index]);
        }
        return running;
    }

    StartTypeEffect effect_of(const std::wstring& service, std::optional<ServiceState> state) {
        StartTypeEffect effect{service, manager_taken(service, ManagerSetting::start_type),
                               manager_taken(service, ManagerSetting::delayed_start), state,
                               std::nullopt};
        for (const ManagerRecord& record : manager_records_)
            if (record.manager.setting == ManagerSetting::start_type &&
                same_registry_name(record.manager.service, service))
                effect.refusal = record.refusal;
        if (effect.start && effect.start->outcome.answer != ManagerAnswer::applied) {
            try {
                if (std::optional<ManagerStartType> used = machine_.start_type_in_manager(service))
                    effect.manager_start = used->start;
            } catch (...) {
                // What the manager uses until the restart is then left unsaid.
            }
        }
        return effect;
    }

    void final_message() {
        if (only_instances_left() && outcome_.template_offer)
            return; // the template offer tells it
        switch (plan_.kind) {
        case ChangeKind::apply_dword:
            tell_summary(L"Registry updated",
                         with_put_back_lines(std::wstring(REGISTRY_UPDATED_TEXT)), false);
            return;
        case ChangeKind::set_start:
        case ChangeKind::put_back:
            if (changes_.size() == 1 && outcome_.failed.empty()) {
                tell_summary(L"Registry updated",
                             with_put_back_lines(std::wstring(REGISTRY_UPDATED_TEXT)), false);
                return;
            }
            batch_summary();
            return;
        case ChangeKind::undo:
            if (!outcome_.failed.empty())
                front_end_.tell_error(L"Undo failed", failure_list());
            return;
        case ChangeKind::restore:
            restore_message();
            return;
        }
    }

    std::wstring failure_list() const {
        std::wstring text;
        for (size_t index = 0; index < outcome_.failed.size(); ++index) {
            const FailedTarget& failed = outcome_.failed[index];
            std::optional<std::wstring> service = service_of_start_target(failed.target);
            text += (index ? L", " : L"") + (service ? *service : shown_target(failed.target)) +
                    L" (" + failed.message + L")";
        }
        return text;
    }

    // Services count once, however many of their values changed.
    bool counts_in_summary(const ValueChange& change) const {
        return plan_.kind != ChangeKind::set_start || is_start_value_name(change.target.name);
    }

    std::wstring summary_name(const ValueTarget& target) const {
        std::optional<std::wstring> service = service_of_start_target(target);
        return service ? *service : shown_target(target);
    }

    void batch_summary() {
        size_t services = 0;
        size_t changed = 0;
        size_t not_written = 0;
        std::unordered_set<std::wstring> written;
        written.reserve(outcome_.written.size());
        for (const ValueTarget& target : outcome_.written)
            written.insert(target_identity(target));
        for (size_t index = 0; index < changes_.size(); ++index) {
            const ValueChange& change = changes_[index];
            if (!counts_in_summary(change))
                continue;
            ++services;
            if (written.contains(target_identity(change.target)))
                ++changed;
            else if (cancelled_at_ && index >= *cancelled_at_)
                ++not_written;
        }
        if (cancelled_at_) {
            cancelled_summary(changed, services, not_written);
            return;
        }
        std::wstring summary =
            std::to_wstring(changed) + L" of " + std::to_wstring(services) + L" changed";
        if (outcome_.failed.empty())
            tell_summary(L"Start types changed", with_put_back_lines(summary + L"."), false);
        else
            tell_summary(L"Start types changed",
                         with_put_back_lines(summary + L"; failed: " + failure_list()), true);
    }

    // The summary box, with what the stops chosen in the confirmation did.
    void tell_summary(const std::wstring& title, const std::wstring& text, bool failed) {
        const std::wstring shown = stop_outcomes_.empty() ? text : text + L"\n\n" + stop_outcomes_;
        if (failed || !all_stopped_)
            front_end_.tell_error(title, shown);
        else
            front_end_.tell_information(title, shown);
    }

    void stop_chosen_services(const std::vector<std::wstring>& services) {
        for (const std::wstring& service : services) {
            if (settings_.leave_waits.stop_requested())
                return;
            const StopOutcome stop = stop_one(service);
            stop_outcomes_ += (stop_outcomes_.empty() ? L"" : L"\n") + stop.message;
            all_stopped_ = all_stopped_ && stop.stopped;
        }
    }

    StopOutcome stop_one(const std::wstring& service) {
        front_end_.log(L"Stopping " + service + L"...");
        StopOutcome stop = machine_.stop_service(
            service, settings_.stop_limit,
            report_service_wait(front_end_, service, true, settings_.stop_limit),
            settings_.leave_waits);
        front_end_.log(stop.message);
        return stop;
    }

    // The person asked for the cancel: told as information, the names of
    // what was not written in the log only. Failures before the cancel are
    // still an error.
    void cancelled_summary(size_t changed, size_t services, size_t not_written) {
        std::wstring failures;
        for (size_t index = 0; index < failures_before_cancel_; ++index) {
            const FailedTarget& failed = outcome_.failed[index];
            failures +=
                (index ? L", " : L"") + summary_name(failed.target) + L" (" + failed.message + L")";
        }
        const std::wstring summary =
            with_put_back_lines(cancelled_batch_summary(changed, services, not_written, failures));
        if (failures.empty())
            front_end_.tell_information(L"Start types changed", summary);
        else
            front_end_.tell_error(L"Start types changed", summary);
    }

    void restore_message() {
        const std::wstring& key = plan_.restored_key;
        if (!restore_differing_.empty()) {
            const std::wstring names = joined_value_names(restore_differing_);
            front_end_.log(L"Restore incomplete: " + key +
                           L": these values differ from the file: " + names);
            front_end_.tell_error(L"Restore incomplete",
                                  L"The import ran, but these values of " + key +
                                      L" do not hold the file's data:\n\n" + names);
            return;
        }
        front_end_.log(L"Restored " + key + L" from " + plan_.source_file);
        front_end_.tell_information(
            L"Restored",
            with_put_back_lines(L"The key " + key + L" was restored from:\n" + plan_.source_file));
    }

    void offer_to_stop(const std::vector<std::wstring>& services) {
        if (services.empty() || !front_end_.ask(QuestionKind::stop_services, L"Stop service",
                                                naming_the_computer(stop_question(services))))
            return;
        std::wstring outcomes;
        bool all_stopped = true;
        for (const std::wstring& service : services) {
            if (settings_.leave_waits.stop_requested())
                break;
            const StopOutcome stop = stop_one(service);
            outcomes += (outcomes.empty() ? L"" : L"\n") + stop.message;
            all_stopped = all_stopped && stop.stopped;
        }
        // A wait left (the front end is closing, or the person cancelled it):
        // the log says so, and no box follows.
        if (settings_.leave_waits.stop_requested())
            return;
        if (all_stopped)
            front_end_.tell_information(L"Service stopped", outcomes);
        else
            front_end_.tell_error(L"Service not stopped", outcomes);
    }

    Computer& machine_;
    ChangeFrontEnd& front_end_;
    const RunnerSettings& settings_;
    std::vector<UndoEntry>& undo_record_;
    const ChangePlan& plan_;

    ChangeOutcome outcome_;
    std::vector<ValueChange> changes_;
    std::optional<WholeNumber> number_;
    std::vector<std::optional<StoredValue>> now_; // undo: each value as the question showed it
    // Each value as the confirmation showed it; nothing for an unreadable key.
    std::vector<std::optional<std::optional<StoredValue>>> confirmed_;
    std::vector<bool> left_as_they_are_; // by change: kept out by the person after all
    std::vector<UndoEntry> new_record_;
    std::vector<std::wstring> restore_differing_;
    std::vector<ValueTarget> touched_;           // written to, verified or not
    InstancesLeft instances_left_;               // per-user instances left alone
    std::vector<ManagerRecord> manager_records_; // every setting given to the manager
    bool failure_told_ = false;
    bool batch_backup_ = false;                // more than one key backed up
    std::vector<KeyBackup> backed_up_keys_;    // in the order of outcome_.backup_files
    std::optional<size_t> cancelled_at_;       // the first change a cancel left unwritten
    size_t failures_before_cancel_ = 0;        // outcome_.failed before the cancel's own
    std::vector<std::wstring> put_back_lines_; // what writes lost and got back
    JournalRecorder journal_{settings_.journal};
    bool stop_asked_ = false;    // the confirmation offered to stop the running services
    bool stop_chosen_ = false;   // and its check box was ticked
    std::wstring stop_outcomes_; // of those stops, for the summary
    bool all_stopped_ = true;
};

} // namespace

ChangeRunner::ChangeRunner(Computer& machine, ChangeFrontEnd& front_end, RunnerSettings settings)
    : machine_(machine), front_end_(front_end), settings_(std::move(settings)) {}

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
    ChangeOutcome outcome = CommandRun(machine_, front_end_, settings_, undo_record_, plan).run();
    // The undo record is this command's when it wrote something.
    if (plan.kind != ChangeKind::undo && !outcome.written.empty())
        undo_command_ = outcome.journal_command;
    // The templates go through the whole sequence again: their own warnings,
    // confirmation, backup and log.
    if (!outcome.template_offer)
        return outcome;
    const std::optional<std::wstring> computer = machine_.remote_name();
    const std::wstring& question = outcome.template_offer->question;
    if (front_end_.ask(QuestionKind::per_user_template, TEMPLATE_OFFER_TITLE,
                       computer ? question_on_computer(*computer, question) : question)) {
        ChangeOutcome templates =
            CommandRun(machine_, front_end_, settings_, undo_record_, outcome.template_offer->plan)
                .run();
        if (!templates.written.empty())
            undo_command_ = templates.journal_command;
        return templates;
    }
    return outcome;
}
