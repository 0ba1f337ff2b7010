#include "core/journal_account.h"

#include "core/change_texts.h"
#include "registry_data/errors.h"
#include "text/counted_noun.h"
#include "text/registry_name.h"

#include <algorithm>
#include <map>

namespace {

std::vector<ValueTarget> targets_of(const JournalPlanned& planned) {
    std::vector<ValueTarget> targets;
    targets.reserve(planned.values.size());
    for (const JournalValue& value : planned.values)
        targets.push_back(value.target);
    return targets;
}

ValueFate fate_of(const JournalValue& value, const std::optional<std::optional<StoredValue>>& now) {
    if (!now)
        return ValueFate::changed_since;
    if (*now == value.new_value)
        return ValueFate::written;
    if (value.old_value && *now == *value.old_value)
        return ValueFate::not_written;
    return ValueFate::changed_since;
}

bool is_service_key(const ValueTarget& target) {
    return service_of_start_target(ValueTarget{target.path, L"Start", target.ends}).has_value();
}

// "2027-01-04 13:20" of "2027-01-04T13:20:00+01:00": the time where it was made.
std::wstring minute_of(const std::wstring& time) {
    if (time.size() < 16 || time[10] != L'T')
        return time;
    return time.substr(0, 10) + L" " + time.substr(11, 5);
}

const JournalCommand* command_named(const std::vector<JournalCommand>& commands,
                                    const std::wstring& id) {
    for (const JournalCommand& command : commands)
        if (command.planned.stamp.command == id)
            return &command;
    return nullptr;
}

ChangePlan undo_plan_of(const JournalCommand& command, Computer& machine) {
    ChangePlan plan;
    plan.kind = ChangeKind::undo;
    plan.undoes = command.planned.stamp.command;
    const std::vector<JournalValue>& values = command.planned.values;
    std::vector<bool> put_back(values.size(), false);
    if (command.ended) {
        for (size_t index : command.ended->written)
            if (index < values.size())
                put_back[index] = true;
    } else {
        const UnfinishedAccount account =
            account_of(command.planned, machine.read_values(targets_of(command.planned)));
        for (size_t index = 0; index < values.size(); ++index)
            put_back[index] = account.fates[index] == ValueFate::written;
    }
    for (size_t index = 0; index < values.size(); ++index) {
        const JournalValue& value = values[index];
        // What was there before is unknown: nothing to put back.
        if (!put_back[index] || !value.old_value || *value.old_value == value.new_value)
            continue;
        plan.changes.push_back(
            {value.target, *value.old_value, LeftByProgram{value.new_value}, std::nullopt});
    }
    return plan;
}

bool wrote_something(const JournalCommand& command) {
    return !command.ended || !command.ended->written.empty();
}

} // namespace

UnfinishedAccount account_of(const JournalPlanned& planned,
                             const std::vector<std::optional<std::optional<StoredValue>>>& now) {
    UnfinishedAccount account;
    account.services = !planned.values.empty();
    // By key, in the order of their first value.
    std::map<std::wstring, size_t> key_index;
    std::vector<std::vector<ValueFate>> fates_of_key;
    for (size_t index = 0; index < planned.values.size(); ++index) {
        const JournalValue& value = planned.values[index];
        const ValueFate fate = fate_of(value, index < now.size() ? now[index] : std::nullopt);
        account.fates.push_back(fate);
        account.services = account.services && is_service_key(value.target);
        const auto [found, added] =
            key_index.emplace(key_identity(value.target), fates_of_key.size());
        if (added)
            fates_of_key.emplace_back();
        fates_of_key[found->second].push_back(fate);
    }
    account.keys = fates_of_key.size();
    for (const std::vector<ValueFate>& fates : fates_of_key) {
        auto all = [&](ValueFate wanted) {
            return std::all_of(fates.begin(), fates.end(),
                               [&](ValueFate fate) { return fate == wanted; });
        };
        const bool changed = std::any_of(fates.begin(), fates.end(), [](ValueFate fate) {
            return fate == ValueFate::changed_since;
        });
        if (changed)
            ++account.changed_since;
        else if (all(ValueFate::not_written))
            ++account.not_written;
        else
            ++account.written;
    }
    return account;
}

std::wstring unfinished_text(const JournalPlanned& planned, const UnfinishedAccount& account,
                             std::wstring_view undo_words) {
    const std::wstring what =
        account.services ? counted_services(account.keys) : counted(account.keys, L"key", L"keys");
    std::wstring text = L"A change of " + what + L" on " + minute_of(planned.stamp.time) +
                        L" did not finish: " + std::to_wstring(account.written) +
                        (account.written == 1 ? L" was" : L" were") + L" written, " +
                        std::to_wstring(account.not_written) + L" not";
    if (account.changed_since)
        text += L", " + std::to_wstring(account.changed_since) + L" changed since by another hand";
    text += L". Backups \u2192 History shows them";
    if (account.written)
        text += L"; " + std::wstring(undo_words) + L" puts them back";
    return text + L".";
}

std::vector<std::wstring> tell_unfinished_commands(ChangeJournal& journal, Computer& machine,
                                                   std::wstring_view undo_words) {
    std::vector<std::wstring> texts;
    for (const JournalCommand& command : journal_commands(journal.records())) {
        if (command.ended || command.told)
            continue;
        const UnfinishedAccount account =
            account_of(command.planned, machine.read_values(targets_of(command.planned)));
        texts.push_back(unfinished_text(command.planned, account, undo_words));
        journal.append(JournalTold{command.planned.stamp.command, journal.new_stamp().time});
    }
    return texts;
}

std::optional<ChangePlan> journal_undo_plan(ChangeJournal& journal, Computer& machine,
                                            const std::optional<std::wstring>& command) {
    const std::vector<JournalCommand> commands = journal_commands(journal.records());
    if (command) {
        const JournalCommand* named = command_named(commands, *command);
        if (!named)
            throw AppError(L"The journal holds no command " + *command + L".");
        return undo_plan_of(*named, machine);
    }
    if (const JournalCommand* last = command_to_undo(commands))
        return undo_plan_of(*last, machine);
    return std::nullopt;
}

const JournalCommand* command_to_undo(const std::vector<JournalCommand>& commands) {
    for (auto newest = commands.rbegin(); newest != commands.rend(); ++newest)
        if (newest->planned.kind != ChangeKind::undo && !newest->undone && wrote_something(*newest))
            return &*newest;
    return nullptr;
}
