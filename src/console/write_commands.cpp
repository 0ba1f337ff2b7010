// The commands that write: set-start, set-dword and apply. Each builds a
// change plan and hands it to the change runner, the same sequence of checks,
// questions, backups, writes and read-backs the window uses; the console only
// answers the questions (console_front_end) and turns the outcome into the
// exit code.
#include "console/console_commands.h"
#include "console_text/console_format.h"
#include "console/console_front_end.h"

#include "core/change_runner.h"
#include "core/journal_account.h"
#include "core/put_back_plan.h"
#include "core/start_type_choice.h"
#include "core/start_type_comparison.h"
#include "registry_data/errors.h"
#include "system/shown_desktop.h"
#include "system/journal_file.h"
#include "system/start_type_file_read.h"
#include "text/registry_name.h"

namespace {

// The values the plan writes, each with what it holds now: --what-if's
// Planned. A value that already holds the new data is left alone by the run
// and is not listed.
std::vector<PlannedValue> planned_values(Computer& computer, const ChangePlan& plan,
                                         const ConsoleRequest& request) {
    std::vector<ValueChange> changes = plan.changes;
    if (plan.typed && request.dword) {
        const std::uint32_t number = *request.dword;
        StoredValue dword{stored_type::dword, {}};
        for (int shift = 0; shift < 32; shift += 8)
            dword.bytes.push_back(static_cast<std::uint8_t>(number >> shift));
        changes.push_back(ValueChange{plan.typed->target, dword, std::nullopt, std::nullopt});
    }
    std::vector<ValueTarget> targets;
    for (const ValueChange& change : changes)
        targets.push_back(change.target);
    const std::vector<std::optional<std::optional<StoredValue>>> now =
        computer.read_values(targets);
    std::vector<PlannedValue> planned;
    for (size_t index = 0; index < changes.size(); ++index) {
        const std::optional<StoredValue> old_value =
            index < now.size() && now[index] ? *now[index] : std::nullopt;
        if (old_value == changes[index].new_value)
            continue;
        planned.push_back(PlannedValue{
            changes[index].target, old_value, changes[index].new_value,
            request.no_backup ? std::nullopt : std::optional(changes[index].target.path)});
    }
    return planned;
}

// Written's Old and New: what the run itself recorded before and after.
std::vector<PlannedValue> written_values(const std::vector<UndoEntry>& record) {
    std::vector<PlannedValue> written;
    for (const UndoEntry& entry : record)
        written.push_back(PlannedValue{entry.target, entry.before, entry.after, std::nullopt});
    return written;
}

ExitCode run_plan(ConsoleContext& context, const ChangePlan& plan) {
    const ConsoleRequest& request = context.request;
    // With --format json the one JSON object is all that standard output holds.
    const bool json = request.format == OutputFormat::json;
    ConsoleFrontEnd front_end(
        request, json ? context.err : context.out, context.err,
        [&](std::wstring_view prompt) { return ask_on_console(prompt, context.err); });
    RunnerSettings settings;
    settings.backup = !request.no_backup;
    settings.what_if = request.what_if;
    settings.without_backup_hint = NO_BACKUP_HINT;
    if (request.backup_dir)
        settings.backups_folder = *request.backup_dir;
    settings.line_after_backup = backups_place_line_once(shell_desktop_folder);
    settings.journal = std::make_shared<JournalFile>(context.computer, settings.backups_folder);
    ChangeJsonFacts facts;
    facts.machine = machine_name(request);
    if (json && request.what_if)
        facts.planned = planned_values(context.computer, plan, request);
    ChangeRunner runner(context.computer, front_end, settings);
    const ChangeOutcome outcome = runner.run(plan);
    const ExitCode code = exit_code_of(outcome.status);
    if (json) {
        facts.written = written_values(runner.undo_record());
        context.out.write_utf8(
            change_outcome_json(outcome, static_cast<int>(code), request.what_if, facts));
    }
    return code;
}

// Services named on the command line that have no key here: refused before
// anything runs, so that a typing error never becomes a created key.
void refuse_unknown_services(const std::vector<std::wstring>& services,
                             const std::vector<CurrentStartType>& found) {
    std::wstring missing;
    for (const std::wstring& service : services) {
        const bool here =
            std::any_of(found.begin(), found.end(), [&](const CurrentStartType& item) {
                return same_registry_name(item.service, service);
            });
        if (!here)
            missing += (missing.empty() ? L"" : L", ") + service;
    }
    if (!missing.empty())
        throw_no_such_service(L"No service key here for: " + missing + L". Nothing was written.");
}

// The keys the typed names, display names and patterns stand for. A pattern
// that matches nothing refuses the run here; a plain name that is nobody's
// is kept, for refuse_unknown_services to name.
std::vector<std::wstring> chosen_services(Computer& computer,
                                          const std::vector<std::wstring>& typed) {
    NameResolution names = typed_services(computer, typed);
    std::vector<std::wstring> patterns;
    for (const std::wstring& name : names.unmatched)
        if (is_name_pattern(name))
            patterns.push_back(name);
        else
            names.keys.push_back(name);
    if (!patterns.empty())
        throw_no_such_service(unmatched_names_text(patterns) + L" Nothing was written.");
    return names.keys;
}

} // namespace

ExitCode run_set_start(ConsoleContext& context) {
    const ConsoleRequest& request = context.request;
    // Keys' names, the usual case, are read once; display names and patterns
    // need the listing of every service first.
    std::vector<std::wstring> services = request.operands;
    std::vector<CurrentStartType> now = start_types_of(context.computer, services);
    const bool patterns =
        std::any_of(services.begin(), services.end(),
                    [](const std::wstring& name) { return is_name_pattern(name); });
    if (patterns || now.size() != services.size()) {
        services = chosen_services(context.computer, request.operands);
        now = start_types_of(context.computer, services);
    }
    refuse_unknown_services(services, now);
    // Each service under the name given, with its DelayedAutostart as read.
    std::vector<ChosenService> chosen;
    for (size_t index = 0; index < services.size(); ++index) {
        const std::optional<std::uint32_t>& delayed = now[index].delayed_autostart;
        chosen.push_back(ChosenService{services[index],
                                       delayed ? std::optional(WholeNumber::from_unsigned(*delayed))
                                               : std::nullopt});
    }
    return run_plan(context, set_start_type_plan(chosen, *request.to));
}

ExitCode run_set_dword(ConsoleContext& context) {
    const std::vector<std::wstring>& operands = context.request.operands;
    TypedDword typed;
    typed.target = ValueTarget{operands[0], operands[1], PathEnds::trimmed};
    // The number as the arguments read it; the runner's own reading of a
    // plain decimal text gives the same number back.
    typed.value_text = std::to_wstring(*context.request.dword);
    return run_plan(context, apply_dword_plan(std::move(typed)));
}

ExitCode run_apply(ConsoleContext& context) {
    const std::wstring& file = context.request.operands.front();
    const std::vector<ServiceStartType> in_file = read_start_type_file(file);
    const StartTypeComparison comparison = compare_with_now(context.computer, in_file);
    for (const std::wstring& missing : comparison.missing_here)
        context.err.write(L"Not on this computer, left out: " + missing + L"\n");
    const ChangePlan plan = put_back_plan(comparison.differing, file);
    if (plan.changes.empty()) {
        if (context.request.format == OutputFormat::json) {
            context.err.write(L"No differences: nothing to set.\n");
            context.out.write_utf8(change_outcome_json({}, 0, context.request.what_if,
                                                       {machine_name(context.request), {}, {}}));
        } else {
            context.out.write(L"No differences: nothing to set.\n");
        }
        return ExitCode::done;
    }
    return run_plan(context, plan);
}

ExitCode run_undo(ConsoleContext& context) {
    const ConsoleRequest& request = context.request;
    JournalFile journal(context.computer, request.backup_dir.value_or(L""));
    const std::optional<std::wstring> command =
        request.operands.empty() ? std::nullopt : std::optional(request.operands.front());
    const std::optional<ChangePlan> plan = journal_undo_plan(journal, context.computer, command);
    if (!plan)
        throw AppError(L"Nothing to undo: the journal in " + journal.folder() +
                       L" holds no command that wrote something and was not undone.");
    if (plan->changes.empty())
        throw AppError(L"Nothing to undo: command " + *plan->undoes +
                       L" left no value that can be put back.");
    return run_plan(context, *plan);
}

void tell_unfinished_commands(ConsoleContext& context) {
    try {
        JournalFile journal(context.computer, context.request.backup_dir.value_or(L""));
        for (const std::wstring& text :
             tell_unfinished_commands(journal, context.computer, L"dorvanel undo"))
            context.err.write(text + L"\n");
    } catch (const std::exception&) {
        // A journal that cannot be read or told leaves the command to run as
        // it would; the next start tries again.
    }
}
