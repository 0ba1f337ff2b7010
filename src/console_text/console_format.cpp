#include "console_text/console_format.h"

#include "console_text/powershell_words.h"
#include "console_text/trigger_json.h"
#include "core/in_effect_texts.h"
#include "core/start_type_in_effect.h"
#include "core/json_text.h"
#include "registry_data/stored_value.h"
#include "core/service_columns.h"
#include "core/table_text.h"
#include "core/value_display.h"
#include "registry_data/stored_value.h"
#include "text/registry_name.h"

#include <algorithm>

namespace {

// Control characters would break a line of text output; they show as blanks.
std::wstring on_one_line(std::wstring_view field) {
    std::wstring out(field);
    for (wchar_t& c : out)
        if (c < L' ' || c == 0x7F)
            c = L' ';
    return out;
}

std::wstring padded(const std::wstring& text, size_t width) {
    return text.size() >= width ? text : text + std::wstring(width - text.size(), L' ');
}

// Rows of cells, every column but the last padded to its widest cell.
std::wstring aligned(const std::vector<std::vector<std::wstring>>& rows) {
    std::vector<size_t> widths;
    for (const auto& row : rows)
        for (size_t column = 0; column + 1 < row.size(); ++column) {
            widths.resize(std::max(widths.size(), column + 1));
            widths[column] = std::max(widths[column], row[column].size());
        }
    std::wstring text;
    for (const auto& row : rows) {
        std::wstring line;
        for (size_t column = 0; column < row.size(); ++column)
            line +=
                column + 1 < row.size() ? padded(row[column], widths[column]) + L"  " : row[column];
        while (!line.empty() && line.back() == L' ')
            line.pop_back();
        text += line + L"\n";
    }
    return text;
}

std::optional<std::wstring> start_label_text(const std::optional<WholeNumber>& start) {
    if (!start)
        return std::nullopt;
    std::optional<std::wstring_view> label = start_label(*start);
    return std::wstring(label ? *label : L"Unknown");
}

// The start type's label as Windows' services console shows it: "Automatic
// (Delayed Start)", "Manual (Trigger Start)", or the plain label.
std::optional<std::wstring> listed_start_type(const ListedService& service) {
    std::optional<std::uint32_t> number;
    if (service.start)
        number = service.start->to_dword();
    if (std::optional<std::wstring> named = start_type_with_extras(number, service.extras))
        return named;
    return start_label_text(service.start);
}

std::wstring start_column(const ListedService& service) {
    if (!service.start)
        return format_start_value(service.start);
    return service.start->to_text() + L" - " + listed_start_type(service).value_or(L"Unknown");
}

} // namespace

std::wstring list_text(const std::vector<ListedService>& services) {
    std::vector<std::vector<std::wstring>> rows;
    rows.reserve(services.size() + 1);
    rows.push_back({L"Key", L"Start", L"Status", L"In effect", L"Display name", L"Image path"});
    for (const ListedService& service : services) {
        rows.push_back(
            {on_one_line(service.key), start_column(service), service.status.value_or(L"-"),
             in_effect_column_text(service.start ? service.start->to_dword() : std::nullopt,
                                   service.in_effect),
             on_one_line(service.display), on_one_line(service.image)});
    }
    return aligned(rows);
}

// The window's export columns first, each cell as the window's table shows
// it, then what only the console lists.
std::wstring list_csv(const std::vector<ListedService>& services) {
    TextRows rows;
    rows.reserve(services.size() + 1);
    rows.push_back(service_csv_headings());
    rows.front().insert(rows.front().end(),
                        {L"Start", L"Start Type", L"Delayed", L"Triggers", L"In Effect"});
    for (const ListedService& service : services)
        rows.push_back({service.key, service.display, format_start_value(service.start),
                        service.image, service.status.value_or(L""), service.description,
                        service.start ? service.start->to_text() : L"",
                        listed_start_type(service).value_or(L"Not found"),
                        service.extras.delayed ? L"true" : L"false",
                        service.extras.triggers ? L"true" : L"false",
                        service.in_effect ? std::to_wstring(*service.in_effect) : L""});
    return csv_text(rows);
}

std::wstring list_csv_with_json_headings(const std::vector<ListedService>& services,
                                         std::wstring_view machine) {
    TextRows rows;
    rows.reserve(services.size() + 1);
    rows.push_back({L"Name", L"DisplayName", L"Status", L"StartType", L"StartupType",
                    L"DelayedAutoStart", L"BinaryPathName", L"Description", L"Start",
                    L"StartTypeLabel", L"TriggerStart", L"StartTypeInEffect", L"StartInEffect",
                    L"MachineName", L"UserName", L"ServiceType", L"ServiceTypeValue"});
    auto truth = [](bool value) { return std::wstring(value ? L"true" : L"false"); };
    for (const ListedService& service : services)
        rows.push_back({service.key, service.display,
                        service.state ? service_status_name(*service.state) : L"",
                        service.start ? (service.start->to_dword()
                                             ? start_mode_name(*service.start->to_dword())
                                             : service.start->to_text())
                                      : L"",
                        startup_type_name(service.start, service.extras.delayed).value_or(L""),
                        truth(service.extras.delayed), service.image, service.description,
                        service.start ? service.start->to_text() : L"",
                        listed_start_type(service).value_or(L""), truth(service.extras.triggers),
                        service.in_effect ? start_mode_name(*service.in_effect) : L"",
                        service.in_effect ? std::to_wstring(*service.in_effect) : L"",
                        std::wstring(machine), service.user_name.value_or(L""),
                        service.type ? service_type_flags_name(*service.type) : L"",
                        service.type ? std::to_wstring(*service.type) : L""});
    return csv_text(rows);
}

// Enum names as .NET writes them (Microsoft Learn, "ServiceStartMode Enum" and
// "ServiceControllerStatus Enum", System.ServiceProcess): the members of
// ServiceController that PowerShell 7's Get-Service returns (Microsoft Learn,
// "Get-Service", PowerShell 7).
std::wstring start_mode_name(std::uint32_t start) {
    return start_type_name(start); // Boot, System, Automatic, Manual, Disabled, or the digits
}

std::wstring service_status_name(unsigned long state) {
    switch (state) {
    case 1:
        return L"Stopped";
    case 2:
        return L"StartPending";
    case 3:
        return L"StopPending";
    case 4:
        return L"Running";
    case 5:
        return L"ContinuePending";
    case 6:
        return L"PausePending";
    case 7:
        return L"Paused";
    default:
        return std::to_wstring(state);
    }
}

namespace {

JsonObject& optional_number(JsonObject& object, std::string_view key,
                            const std::optional<std::uint32_t>& number) {
    return number ? object.number(key, *number) : object.null(key);
}

// A Start that is no DWORD (a text of digits, a negative number) has no
// ServiceStartMode: its digits stand for it.
std::optional<std::wstring> start_mode_of(const std::optional<WholeNumber>& start) {
    if (!start)
        return std::nullopt;
    if (const std::optional<std::uint32_t> number = start->to_dword())
        return start_mode_name(*number);
    return start->to_text();
}

std::string listed_service_json(const ListedService& service, std::wstring_view machine) {
    JsonObject object;
    object.text("Name", service.key)
        .text("DisplayName", service.display)
        .optional_text("Status", service.state ? std::optional(service_status_name(*service.state))
                                               : std::nullopt)
        .optional_text("StartType", start_mode_of(service.start))
        .boolean("DelayedAutoStart", service.extras.delayed)
        .text("BinaryPathName", service.image)
        .text("Description", service.description);
    if (service.start) {
        const std::wstring digits = service.start->to_text(); // ASCII
        object.raw("Start", std::string(digits.begin(), digits.end()));
    } else {
        object.null("Start");
    }
    object.optional_text("StartTypeLabel", listed_start_type(service))
        .boolean("TriggerStart", service.extras.triggers)
        .optional_text("StartTypeInEffect", service.in_effect
                                                ? std::optional(start_mode_name(*service.in_effect))
                                                : std::nullopt);
    optional_number(object, "StartInEffect", service.in_effect);
    if (service.display_stored)
        object.text("DisplayNameStored", *service.display_stored);
    object.optional_text("StartupType", startup_type_name(service.start, service.extras.delayed))
        .text("MachineName", machine)
        .optional_text("UserName", service.user_name)
        .optional_text("ServiceType", service.type
                                          ? std::optional(service_type_flags_name(*service.type))
                                          : std::nullopt);
    return optional_number(object, "ServiceTypeValue", service.type).str();
}

} // namespace

std::string list_json(const std::vector<ListedService>& services, std::wstring_view machine) {
    std::string out = "[";
    out.reserve(services.size() * 300);
    for (size_t index = 0; index < services.size(); ++index)
        out += (index ? ",\n " : "\n ") + listed_service_json(services[index], machine);
    return out + "\n]\n";
}

namespace {

std::string names_json(const std::vector<std::wstring>& names) {
    std::vector<std::string> elements;
    for (const std::wstring& name : names)
        elements.push_back(json_string(name));
    return json_array(elements);
}

std::string groups_json(const std::vector<GroupMembers>& groups) {
    std::vector<std::string> elements;
    for (const GroupMembers& group : groups)
        elements.push_back(
            JsonObject().text("Name", group.group).raw("Members", names_json(group.members)).str());
    return json_array(elements);
}

std::string failure_actions_json(const RecoveryActions& recovery) {
    std::vector<std::string> actions;
    for (const FailureAction& action : recovery.actions)
        actions.push_back(JsonObject()
                              .number("Type", action.type)
                              .text("Action", failure_action_name(action.type))
                              .number("DelayMilliseconds", action.delay_ms)
                              .str());
    return JsonObject()
        .number("ResetPeriod", recovery.reset_seconds)
        .raw("Actions", json_array(actions))
        .str();
}

std::wstring per_user_word(const std::optional<std::uint32_t>& type) {
    switch (type ? per_user_kind(*type) : PerUserKind::none) {
    case PerUserKind::template_service:
        return L"Template";
    case PerUserKind::instance:
        return L"Instance";
    case PerUserKind::none:
        break;
    }
    return L"None";
}

template <typename Name>
std::optional<std::wstring> name_of(const std::optional<std::uint32_t>& number, Name name) {
    return number ? std::optional(name(*number)) : std::nullopt;
}

} // namespace

std::wstring service_details_text(const ServiceDetails& details) {
    std::wstring text;
    for (const DetailRow& row : service_detail_rows(details))
        text += row.label + L": " + on_one_line(row.value) + L"\n";
    return text;
}

std::string service_details_json(const ServiceDetails& details, std::wstring_view machine) {
    JsonObject object;
    object.text("Name", details.key_name)
        .text("DisplayName", details.display_name)
        .text("Description", details.description)
        .text("BinaryPathName", details.image_path)
        .text("UserName", details.object_name)
        .optional_text("StartType", name_of(details.start, start_mode_name));
    optional_number(object, "Start", details.start)
        .boolean("DelayedAutoStart", details.delayed)
        .boolean("TriggerStart", details.triggers)
        .text("StartTypeLabel",
              services_console_start_type(details.start, details.delayed, details.triggers))
        .optional_text("Status", details.state ? std::optional(service_status_name(
                                                     static_cast<unsigned long>(*details.state)))
                                               : std::nullopt);
    optional_number(object, "ProcessId", details.process_id);
    object.optional_text("ServiceType", name_of(details.type, service_type_flags_name));
    optional_number(object, "ServiceTypeValue", details.type)
        .optional_text("ServiceTypeText", name_of(details.type, service_type_text))
        .text("PerUserService", per_user_word(details.type))
        .text("Group", details.group)
        .raw("ServicesDependedOn", names_json(details.depends_on_services))
        .raw("GroupsDependedOn", groups_json(details.depends_on_groups))
        .raw("DependentServices", names_json(details.dependents))
        .raw("DependentServicesThroughGroup", names_json(details.dependents_through_group));
    if (details.recovery)
        object.raw("FailureActions", failure_actions_json(*details.recovery));
    else
        object.null("FailureActions");
    object.boolean("FailureActionsUnreadable", details.recovery_unreadable)
        .text("FailureCommand", details.failure_command);
    optional_number(object, "ServiceSidType", details.sid_type)
        .optional_text("ServiceSidTypeName", name_of(details.sid_type, service_sid_type_name))
        .raw("RequiredPrivileges", names_json(details.required_privileges));
    optional_number(object, "LaunchProtected", details.launch_protected)
        .optional_text("LaunchProtectedName",
                       name_of(details.launch_protected, launch_protected_name));
    object.raw("Triggers", triggers_json(details.trigger_list))
        .boolean("TriggersUnreadable", details.trigger_list_unreadable);
    // What the Service Control Manager uses, as list gives it: null where it
    // does not know the service.
    const std::optional<std::uint32_t> in_effect =
        details.in_manager ? std::optional(details.in_manager->start) : std::nullopt;
    object.optional_text("StartTypeInEffect", name_of(in_effect, start_mode_name));
    optional_number(object, "StartInEffect", in_effect);
    const std::optional<WholeNumber> start =
        details.start ? std::optional(WholeNumber::from_unsigned(*details.start)) : std::nullopt;
    object.optional_text("StartupType", startup_type_name(start, details.delayed))
        .text("MachineName", machine);
    return object.str() + "\n";
}

std::wstring value_text(const ValueReading& reading) {
    return on_one_line(reading.shown) + L"\n";
}

std::string value_json(const ValueReading& reading, std::wstring_view machine) {
    JsonObject object;
    object.text("MachineName", machine);
    object.text("Path", reading.path)
        .text("Name", reading.name)
        .text("Type", reading.type_name)
        .number("TypeNumber", reading.type)
        .text("Data", reading.data);
    if (reading.number)
        object.number("Number", *reading.number);
    object.text("Shown", reading.shown);
    return object.str() + "\n";
}

std::wstring history_text(const std::vector<HistoryFile>& files, const std::wstring& folder) {
    if (files.empty())
        return L"No backups or start-type files in " + folder + L"\n";
    std::vector<std::vector<std::wstring>> rows;
    rows.push_back({L"Modified", L"Kind", L"File"});
    for (const HistoryFile& file : files)
        rows.push_back({file.modified, file.kind, on_one_line(file.name)});
    return L"Folder: " + folder + L"\n" + aligned(rows);
}

namespace {

std::wstring command_end_text(const JournalCommand& command) {
    std::wstring text = L"did not finish";
    if (command.ended)
        text = command.ended->failed.empty()
                   ? L"finished"
                   : L"finished, " + std::to_wstring(command.ended->failed.size()) + L" failed";
    return command.undone ? text + L", undone" : text;
}

std::string journal_value_json(const JournalValue& value) {
    auto data = [](const std::optional<StoredValue>& stored) {
        return stored ? JsonObject()
                            .text("Type", stored_type_name(stored->type))
                            .text("Data", hex_bytes(stored->bytes))
                            .str()
                      : std::string("null");
    };
    JsonObject object;
    object.text("Path", value.target.path).text("Name", value.target.name);
    if (value.old_value)
        object.raw("Old", data(*value.old_value));
    else
        object.text("Old", L"unknown");
    return object.raw("New", data(value.new_value)).str();
}

std::string journal_command_json(const JournalCommand& command) {
    const JournalPlanned& planned = command.planned;
    std::vector<std::string> values, written, failed, backups;
    for (const JournalValue& value : planned.values)
        values.push_back(journal_value_json(value));
    if (command.ended) {
        for (size_t index : command.ended->written)
            written.push_back(std::to_string(index));
        for (const JournalFailure& failure : command.ended->failed)
            failed.push_back(
                JsonObject().number("Value", failure.value).text("Message", failure.message).str());
    }
    for (const std::wstring& file : planned.backups)
        backups.push_back(json_string(file));
    return JsonObject()
        .text("Id", planned.stamp.command)
        .text("Time", planned.stamp.time)
        .text("Computer", planned.stamp.computer)
        .text("User", planned.stamp.user)
        .text("Kind", change_kind_name(planned.kind))
        .optional_text("Undoes", planned.undoes)
        .raw("Values", json_array(values))
        .boolean("Finished", command.ended.has_value())
        .raw("Written", command.ended ? json_array(written) : std::string("null"))
        .raw("Failed", json_array(failed))
        .boolean("Undone", command.undone)
        .raw("BackupFiles", json_array(backups))
        .str();
}

} // namespace

std::wstring journal_commands_text(const std::vector<JournalCommand>& commands) {
    if (commands.empty())
        return {};
    std::vector<std::vector<std::wstring>> rows;
    rows.push_back({L"Time", L"Command", L"Kind", L"Values", L"Written", L"End"});
    for (const JournalCommand& command : commands)
        rows.push_back({command.planned.stamp.time, command.planned.stamp.command,
                        std::wstring(change_kind_name(command.planned.kind)),
                        std::to_wstring(command.planned.values.size()),
                        command.ended ? std::to_wstring(command.ended->written.size()) : L"?",
                        command_end_text(command)});
    return L"Commands in the journal:\n" + aligned(rows);
}

std::string history_json(const std::vector<HistoryFile>& files, const std::wstring& folder,
                         const std::vector<JournalCommand>& commands, std::wstring_view machine) {
    std::vector<std::string> elements;
    for (const HistoryFile& file : files)
        elements.push_back(JsonObject()
                               .text("Name", file.name)
                               .text("Path", file.path)
                               .text("Kind", file.kind_name)
                               .text("Modified", file.modified_iso)
                               .text("MachineName", machine)
                               .str());
    JsonObject object;
    object.text("Folder", folder).text("MachineName", machine).raw("Files", json_array(elements));
    if (!commands.empty()) {
        std::vector<std::string> listed;
        for (const JournalCommand& command : commands)
            listed.push_back(journal_command_json(command));
        object.raw("Commands", json_array(listed));
    }
    return object.str() + "\n";
}

std::wstring start_type_text(const std::optional<std::uint32_t>& start,
                             const std::optional<std::uint32_t>& delayed_autostart) {
    if (!start)
        return format_start_value(std::nullopt);
    if (*start == 2 && delayed_autostart == 1u)
        return L"2 - Automatic (Delayed Start)";
    return format_start_value(WholeNumber::from_unsigned(*start));
}

std::wstring compare_text(const StartTypeComparison& comparison) {
    std::wstring text;
    if (!comparison.differing.empty()) {
        std::vector<std::vector<std::wstring>> rows;
        rows.push_back({L"Service", L"Now", L"In the file"});
        for (const StartTypeDifference& difference : comparison.differing)
            rows.push_back(
                {on_one_line(difference.now.service),
                 start_type_text(difference.now.start, difference.now.delayed_autostart),
                 start_type_text(difference.in_file.start, difference.in_file.delayed_autostart)});
        text += aligned(rows);
    }
    for (const std::wstring& missing : comparison.missing_here)
        text += L"Not on this computer: " + on_one_line(missing) + L"\n";
    if (text.empty())
        text = L"No differences.\n";
    return text;
}

namespace {

std::string start_json(const std::optional<std::uint32_t>& start,
                       const std::optional<std::uint32_t>& delayed_autostart) {
    JsonObject object;
    optional_number(object, "Start", start)
        .optional_text("StartType", start ? std::optional(start_mode_name(*start)) : std::nullopt)
        .boolean("DelayedAutoStart", delayed_autostart == 1u);
    return object.text("Shown", start_type_text(start, delayed_autostart)).str();
}

} // namespace

std::string compare_json(const StartTypeComparison& comparison, const std::wstring& file,
                         std::wstring_view machine) {
    std::vector<std::string> differing;
    for (const StartTypeDifference& difference : comparison.differing)
        differing.push_back(
            JsonObject()
                .text("Name", difference.now.service)
                .raw("Now", start_json(difference.now.start, difference.now.delayed_autostart))
                .raw("InFile",
                     start_json(difference.in_file.start, difference.in_file.delayed_autostart))
                .str());
    std::vector<std::string> missing;
    for (const std::wstring& service : comparison.missing_here)
        missing.push_back(json_string(service));
    return JsonObject()
               .text("MachineName", machine)
               .text("File", file)
               .raw("Differences", json_array(differing))
               .raw("NotOnThisComputer", json_array(missing))
               .str() +
           "\n";
}

namespace {

std::string status_name(ChangeStatus status) {
    switch (status) {
    case ChangeStatus::done:
        return "Done";
    case ChangeStatus::nothing_to_do:
        return "NothingToDo";
    case ChangeStatus::refused:
        return "Refused";
    case ChangeStatus::declined:
        return "Declined";
    case ChangeStatus::failed:
        return "Failed";
    case ChangeStatus::partial:
        return "Partial";
    }
    return "Failed";
}

std::string stored_json(const std::optional<StoredValue>& value) {
    if (!value)
        return "null";
    JsonObject object;
    object.text("Type", stored_type_name(value->type)).text("Data", stored_value_text(*value));
    if (const std::optional<std::uint64_t> number = integer_of(*value))
        object.number("Number", *number);
    else
        object.null("Number");
    return object.str();
}

const PlannedValue* planned_for(const std::vector<PlannedValue>& values,
                                const ValueTarget& target) {
    for (const PlannedValue& value : values)
        if (same_value(value.target, target))
            return &value;
    return nullptr;
}

std::string written_json(const ValueTarget& target, const PlannedValue* values) {
    return JsonObject()
        .text("Path", target.path)
        .text("Name", target.name)
        .raw("Old", values ? stored_json(values->old_value) : "null")
        .raw("New", values ? stored_json(values->new_value) : "null")
        .str();
}

std::string planned_json(const PlannedValue& value) {
    return JsonObject()
        .text("Name", value.target.name)
        .text("Path", value.target.path)
        .raw("Old", stored_json(value.old_value))
        .raw("New", stored_json(value.new_value))
        .optional_text("BackupOf", value.backup_of)
        .str();
}

} // namespace

std::string change_outcome_json(const ChangeOutcome& outcome, int exit_code, bool what_if,
                                const ChangeJsonFacts& facts) {
    std::vector<std::string> written;
    for (const ValueTarget& target : outcome.written)
        written.push_back(written_json(target, planned_for(facts.written, target)));
    std::vector<std::string> already;
    for (const std::wstring& service : outcome.already_set)
        already.push_back(json_string(service));
    std::vector<std::string> failed;
    for (const FailedTarget& item : outcome.failed) {
        JsonObject object;
        object.text("Path", item.target.path)
            .text("Name", item.target.name)
            .text("Message", item.message);
        if (item.error_code)
            object.number("ErrorCode", *item.error_code);
        else
            object.null("ErrorCode");
        failed.push_back(object.str());
    }
    std::vector<std::string> backups;
    for (const std::wstring& file : outcome.backup_files)
        backups.push_back(json_string(file));
    std::vector<std::string> planned;
    for (const PlannedValue& value : facts.planned)
        planned.push_back(planned_json(value));
    JsonObject object;
    object.boolean("Changed", !what_if && !outcome.written.empty())
        .raw("Status", "\"" + status_name(outcome.status) + "\"")
        .number("ExitCode", static_cast<std::uint64_t>(exit_code))
        .boolean("WhatIf", what_if)
        .raw("Written", json_array(written))
        .raw("AlreadySet", json_array(already))
        .raw("Failed", json_array(failed))
        .raw("BackupFiles", json_array(backups))
        .text("MachineName", facts.machine);
    if (what_if)
        object.raw("Planned", json_array(planned));
    return object.str() + "\n";
}

std::string failure_json(std::wstring_view message, std::optional<unsigned long> error_code,
                         int exit_code, std::wstring_view machine) {
    JsonObject object;
    object.raw("Status", "\"Failed\"")
        .number("ExitCode", static_cast<std::uint64_t>(exit_code))
        .text("Message", message);
    if (error_code)
        object.number("ErrorCode", *error_code);
    else
        object.null("ErrorCode");
    return object.text("MachineName", machine).str() + "\n";
}
