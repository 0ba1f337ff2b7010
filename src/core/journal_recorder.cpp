#include "core/journal_recorder.h"

#include "core/change_runner.h"
#include "registry_data/errors.h"

namespace {

constexpr std::wstring_view NOT_JOURNALED =
    L"The journal could not be written, so a kill or a power loss during this change would "
    L"leave no account of it: ";

} // namespace

std::optional<std::wstring> JournalRecorder::planned(const ChangePlan& plan,
                                                     std::vector<JournalValue> values,
                                                     std::vector<std::wstring> backups) {
    if (!journal_)
        return std::nullopt;
    try {
        JournalPlanned record{journal_->new_stamp(), plan.kind, plan.undoes, std::move(values),
                              std::move(backups)};
        journal_->append(record);
        values_ = std::move(record.values);
        command_ = record.stamp.command;
        return std::nullopt;
    } catch (const std::exception& error) {
        return std::wstring(NOT_JOURNALED) + exception_text(error);
    }
}

std::optional<std::wstring> JournalRecorder::ended(const ChangeOutcome& outcome) {
    if (command_.empty())
        return std::nullopt;
    // Each target of the outcome is the first planned value of that target
    // not yet named: a value planned twice is counted twice.
    std::vector<bool> named(values_.size(), false);
    std::vector<std::wstring> planned; // value_identity of each, made once
    planned.reserve(values_.size());
    for (const JournalValue& value : values_)
        planned.push_back(value_identity(value.target));
    auto index_of = [&](const ValueTarget& target) -> std::optional<size_t> {
        const std::wstring identity = value_identity(target);
        for (size_t index = 0; index < values_.size(); ++index)
            if (!named[index] && planned[index] == identity) {
                named[index] = true;
                return index;
            }
        return std::nullopt;
    };
    try {
        JournalEnded record{command_, journal_->new_stamp().time, {}, {}};
        for (const ValueTarget& target : outcome.written)
            if (std::optional<size_t> index = index_of(target))
                record.written.push_back(*index);
        for (const FailedTarget& failed : outcome.failed)
            if (std::optional<size_t> index = index_of(failed.target))
                record.failed.push_back({*index, failed.message});
        journal_->append(record);
        return std::nullopt;
    } catch (const std::exception& error) {
        return L"The journal could not record the end of this change (the next start compares "
               L"it with the registry): " +
               exception_text(error);
    }
}
