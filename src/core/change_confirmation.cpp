#include "core/change_confirmation.h"

#include "core/batch_counts.h"
#include "core/change_texts.h"
#include "core/in_effect_texts.h"
#include "core/service_commands.h"
#include "core/start_changes.h"
#include "core/windows_names.h"
#include "registry_data/stored_value.h"

namespace {

class Confirmation {
  public:
    explicit Confirmation(CommandContext& run) : run_(run) {}

    // Manual leaves a trigger-start service started by its triggers: the
    // confirmation says so. What cannot be read adds nothing.
    std::wstring with_triggers_named(const std::wstring& text) {
        if (!run_.number || *run_.number != WholeNumber::from_unsigned(3))
            return text;
        std::vector<std::wstring> services = services_of_start_targets(run_.changes);
        if (services.empty())
            return text;
        try {
            return with_trigger_start_line(text, run_.computer.trigger_started(services));
        } catch (...) {
            return text; // the question stands without the trigger line
        }
    }

    // Every value as the confirmation shows it is read once (an undo reads
    // its own), so that the write can tell what changed after the person
    // said yes.
    bool confirmation() {
        if (run_.kind.confirmation != KindConfirmation::undo_lines)
            run_.confirmed = run_.values_of_changes_now();
        switch (run_.kind.confirmation) {
        case KindConfirmation::typed_value:
            if (chosen_for_one_service())
                return start_types_question({start_line(0)});
            return run_.ask(
                QuestionKind::confirmation, CONFIRM_WRITE_TITLE,
                with_triggers_named(apply_confirmation(run_.changes[0].target, *run_.number)));
        case KindConfirmation::start_types:
            return start_types_question(start_lines());
        case KindConfirmation::undo_lines:
            return undo_confirmation();
        case KindConfirmation::restore_preview:
            return run_.ask(QuestionKind::restore_preview, RESTORE_PREVIEW_TITLE,
                            run_.plan.restore_preview);
        case KindConfirmation::each_value:
            return run_.ask(QuestionKind::confirmation, CONFIRM_WRITE_TITLE,
                            values_confirmation_text());
        }
        return false;
    }

    // A start type chosen from the table's menu for one row, as opposed to
    // a value typed in the value editor.
    bool chosen_for_one_service() const {
        return run_.plan.typed && run_.plan.typed->leave_if_already_set && run_.number &&
               run_.changes.size() == 1 && service_of_start_target(run_.changes[0].target);
    }

    StartLine start_line(size_t index) const {
        const std::optional<StoredValue> value = run_.confirmed_value(index);
        return {*service_of_start_target(run_.changes[index].target),
                format_start_value(value ? stored_whole_number(*value) : std::nullopt)};
    }

    std::vector<StartLine> start_lines() {
        std::vector<StartLine> lines;
        for (size_t index = 0; index < run_.changes.size(); ++index)
            if (service_of_start_target(run_.changes[index].target))
                lines.push_back(start_line(index));
        if (lines.size() > 1)
            name_start_lines_as_windows_does(run_.computer, lines, MOST_SERVICES_NAMED);
        return lines;
    }

    std::wstring values_confirmation_text() const {
        std::vector<ValueBeforeAfter> values;
        for (size_t index = 0; index < run_.changes.size(); ++index)
            values.push_back({run_.changes[index].target, run_.confirmed_value(index),
                              run_.changes[index].new_value});
        return values_confirmation(values);
    }

    // The services' start types: one question for the write and, where
    // Disabled or Manual meets running services, the check box that stops
    // them after it (unticked unless the person ticks it).
    bool start_types_question(const std::vector<StartLine>& lines) {
        // One row chosen from the menu is asked about alone; a start-type
        // command also names its delayed flag and the services already set.
        const bool one_row = run_.kind.typed_fields;
        std::wstring text =
            lines.size() == 1 && run_.number
                ? single_start_confirmation(run_.changes[0].target, lines[0], *run_.number)
            : run_.number ? batch_confirmation(lines, *run_.number)
                          : values_confirmation_text();
        if (!one_row)
            text = with_already_set_line(with_triggers_named(with_delayed_start_line(
                                             text, delayed_autostart_written(run_.changes))),
                                         run_.outcome.already_set.size(), run_.start_type_words());
        else
            text = with_triggers_named(text);
        const std::vector<std::wstring> running = running_services_to_offer_stop(lines);
        if (running.empty() || run_.settings.what_if)
            return run_.ask(QuestionKind::confirmation, CONFIRM_WRITE_TITLE, text);
        run_.stop_asked = true;
        const CheckedAnswer answer = run_.front_end.ask_with_check(
            QuestionKind::confirmation_with_stop, CONFIRM_WRITE_TITLE,
            run_.naming_the_computer(text), stop_now_check_text(running));
        if (!answer.yes)
            return run_.end(ChangeStatus::declined);
        run_.stop_chosen = answer.checked;
        return true;
    }

    // Disabled or Manual: the services running now.
    std::vector<std::wstring> running_services_to_offer_stop(const std::vector<StartLine>& lines) {
        if (!run_.number || (*run_.number != WholeNumber::from_unsigned(4) &&
                             *run_.number != WholeNumber::from_unsigned(3)))
            return {};
        std::vector<std::wstring> services;
        for (const StartLine& line : lines)
            services.push_back(line.service);
        return running_services(services, run_.computer);
    }

    bool undo_confirmation() {
        std::vector<UndoLine> lines;
        bool changed_since = false;
        try {
            for (const ValueChange& change : run_.changes) {
                UndoLine line{change.target, run_.computer.read_value(change.target),
                              change.new_value, std::nullopt, false};
                if (change.left_by_program) {
                    line.program_wrote = change.left_by_program->value;
                    line.changed_since = line.now != line.program_wrote;
                }
                changed_since = changed_since || line.changed_since;
                run_.undo_now.push_back(line.now);
                run_.confirmed.push_back(line.now);
                lines.push_back(std::move(line));
            }
        } catch (...) {
            return run_.fail(message_of_current_exception());
        }
        return run_.ask(changed_since ? QuestionKind::undo_changed_since
                                      : QuestionKind::confirmation,
                        CONFIRM_UNDO_TITLE, undo_question(lines));
    }

  private:
    CommandContext& run_;
};

} // namespace

bool confirmation(CommandContext& run) {
    return Confirmation(run).confirmation();
}
