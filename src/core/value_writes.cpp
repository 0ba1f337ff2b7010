#include "core/value_writes.h"

#include "core/batch_counts.h"
#include "core/change_report.h"
#include "core/change_texts.h"
#include "core/key_side_effects.h"
#include "core/restore_import.h"
#include "core/start_changes.h"
#include "registry_data/errors.h"
#include "registry_data/stored_value.h"

#include <algorithm>
#include <unordered_set>

namespace {

// The error number of what the write threw, when the system gave one.
std::optional<unsigned long> system_code_of_current() {
    try {
        throw;
    } catch (const SystemError& error) {
        return error.code();
    } catch (...) {
        return std::nullopt;
    }
}

class ValueWrites {
  public:
    ValueWrites(CommandContext& run, std::vector<UndoEntry>& undo_record)
        : run_(run), undo_record_(undo_record) {}

    void tell_what_would_be_written() {
        for (const ValueChange& change : run_.changes) {
            // What cannot be read now is logged as "unknown".
            const std::optional<std::optional<StoredValue>> now = run_.value_now(change.target);
            run_.front_end.log(would_set_line(change.target, now ? *now : std::nullopt,
                                              run_.new_value_text(change)) +
                               run_.manager.what_if_note(change.target));
        }
        run_.outcome.status = ChangeStatus::done;
    }

    // The value as the write should leave it; throws for a number no DWORD holds.
    const std::optional<StoredValue>& wanted_value(const ValueChange& change) const {
        if (change.unfit_number)
            throw ValidationError(unfit_dword_text(*change.unfit_number));
        return change.new_value;
    }

    void write_one(const ValueChange& change, size_t index) {
        std::optional<StoredValue> before;
        bool before_known = false;
        try {
            before = run_.computer.read_value(change.target);
            before_known = true;
        } catch (...) {
            // A key that cannot be read yet: the write reports what is wrong.
        }
        const std::optional<StoredValue>& wanted = wanted_value(change);
        run_.manager.leave_refused_instance_alone(change.target);
        const KeyBeforeWrite key_before =
            read_key_before_write(run_.computer, change.target.path, change.target.ends);
        // What the manager took, it wrote to the registry itself.
        const bool manager_wrote = run_.manager.give(change.target, wanted) && wanted;
        run_.manager.leave_refused_instance_alone(change.target);
        if (wanted && !manager_wrote)
            run_.computer.write_value(change.target, *wanted);
        else if (!wanted && (before || !before_known))
            run_.computer.delete_value(change.target);
        if (before_known)
            run_.new_record.push_back(UndoEntry{change.target, before, wanted});
        run_.touched.push_back(change.target);
        if (run_.kind.undoes_last)
            run_.front_end.log(
                undid_line(change.target,
                           index < run_.undo_now.size() ? run_.undo_now[index] : before, wanted));
        else
            run_.front_end.log(set_line(change.target, before, run_.new_value_text(change)));
        // Told before the read-back, which may fail: what was lost goes back either way.
        put_back_what_the_write_lost(key_before, change.target,
                                     manager_wrote ? KeyWriter::manager : KeyWriter::registry);
        const std::optional<StoredValue> after = run_.computer.read_value(change.target);
        if (after != wanted)
            throw AppError(not_held_after_write_text(change.target, after, wanted));
        if (std::optional<std::wstring> differs = run_.manager.disagreement(change.target))
            throw AppError(*differs);
        run_.outcome.written.push_back(change.target);
    }

    // The rest of the key as it was before the write: what the write lost or
    // changed unasked is put back, and the log and the last box say so.
    void put_back_what_the_write_lost(const KeyBeforeWrite& before, const ValueTarget& target,
                                      KeyWriter writer) {
        if (std::optional<std::wstring> line = put_back_unasked_changes(
                run_.computer, before, {target.name}, writer, put_back_label(target))) {
            run_.front_end.log(*line);
            run_.put_back_lines.push_back(std::move(*line));
        }
    }

    // Logs the instance once and keeps it for the template offer.
    void tell_instance_left(const ValueChange& change, const std::wstring& service) {
        run_.outcome.failed.push_back({change.target, std::wstring(PER_USER_NOT_WRITTEN)});
        if (const std::optional<ManagerStartTypes::RefusedInstance> refused =
                run_.manager.refused_instance(service))
            if (run_.instances_left.add(service, refused->template_name))
                run_.front_end.log(
                    per_user_refusal_line(service, refused->outcome, refused->template_name));
    }

    // The templates of the instances left, with the same start type, for a
    // command that gives one start type to all.
    void keep_template_offer() {
        if (run_.instances_left.empty() || !run_.number || !run_.kind.one_number)
            return;
        std::optional<std::uint32_t> delayed;
        if (std::optional<StoredValue> value = delayed_autostart_written(run_.changes))
            if (std::optional<WholeNumber> whole = stored_whole_number(*value))
                delayed = whole->to_dword();
        run_.outcome.template_offer =
            run_.instances_left.offer(*run_.number, delayed, run_.start_type_words());
    }

    void write_each_value() {
        const bool single = run_.changes.size() == 1;
        for (size_t index = 0; index < run_.changes.size(); ++index) {
            const ValueChange& change = run_.changes[index];
            run_.tell_progress(BatchStep::writing, index, run_.changes.size());
            // A cancel pressed before or meanwhile ends the batch before this write.
            if (run_.cancelled() && !single) {
                leave_the_rest_cancelled(index);
                break;
            }
            if (run_.left_as_it_is(index)) {
                run_.outcome.failed.push_back(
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
                run_.outcome.failed.push_back({change.target, message, system_code_of_current()});
                if (single)
                    run_.fail(message);
                else
                    run_.front_end.log(std::wstring(run_.kind.failure_title) + L": " +
                                       logged_target(change.target) + L": " + message);
            }
        }
        // The last write counted too, while what follows it runs.
        if (!run_.cancelled_at)
            run_.tell_progress(BatchStep::writing, run_.changes.size(), run_.changes.size());
        settle_status(run_.outcome);
        keep_undo_record();
        keep_template_offer();
    }

    // The computer is gone: this value and every one after it stay unwritten,
    // each told as failed, and the batch ends as a partial one does.
    void leave_the_rest_unwritten(size_t from, const std::wstring& message) {
        run_.front_end.log(std::wstring(run_.kind.failure_title) + L": " + message);
        for (size_t index = from; index < run_.changes.size(); ++index)
            run_.outcome.failed.push_back({run_.changes[index].target,
                                           index == from ? message : std::wstring(L"not written")});
    }

    // The person cancelled: what was written stays, the rest is told as not
    // written, and the batch ends as a partial one does.
    void leave_the_rest_cancelled(size_t from) {
        run_.front_end.log(batch_cancelled_text(run_.outcome.written.size(), run_.changes.size()));
        run_.cancelled_at = from;
        run_.failures_before_cancel = run_.outcome.failed.size();
        std::vector<std::wstring> names;
        for (size_t index = from; index < run_.changes.size(); ++index)
            if (counts_in_summary(run_.kind, run_.changes[index]))
                names.push_back(summary_name(run_.changes[index].target));
        run_.front_end.log(not_written_line(names));
        for (size_t index = from; index < run_.changes.size(); ++index)
            run_.outcome.failed.push_back(
                {run_.changes[index].target,
                 index == from ? std::wstring(L"cancelled") : std::wstring(L"not written")});
    }

    void keep_undo_record() {
        if (run_.kind.undoes_last) {
            // One step back, not a toggle: what was put back leaves the record.
            std::unordered_set<std::wstring> put_back; // value_identity of each
            for (const ValueTarget& target : run_.outcome.written)
                put_back.insert(value_identity(target));
            std::erase_if(undo_record_, [&](const UndoEntry& entry) {
                return put_back.contains(value_identity(entry.target));
            });
            return;
        }
        if (!run_.new_record.empty())
            undo_record_ = std::move(run_.new_record);
    }

  private:
    CommandContext& run_;
    std::vector<UndoEntry>& undo_record_;
};

} // namespace

void settle_status(ChangeOutcome& outcome) {
    if (outcome.failed.empty())
        outcome.status = ChangeStatus::done;
    else if (outcome.written.empty())
        outcome.status = ChangeStatus::failed;
    else
        outcome.status = ChangeStatus::partial;
}

void write_each_value(CommandContext& run, std::vector<UndoEntry>& undo_record) {
    ValueWrites(run, undo_record).write_each_value();
}

void tell_what_would_be_written(CommandContext& run) {
    std::vector<UndoEntry> no_record;
    ValueWrites(run, no_record).tell_what_would_be_written();
}

void keep_undo_record(CommandContext& run, std::vector<UndoEntry>& undo_record) {
    ValueWrites(run, undo_record).keep_undo_record();
}
