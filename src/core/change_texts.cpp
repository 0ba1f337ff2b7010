#include "core/change_texts.h"
#include "core/value_change_words.h"
#include "text/counted_noun.h"

#include "core/in_effect_texts.h"
#include "core/restore_plan.h"
#include "registry_data/errors.h"
#include "registry_data/stored_value.h"
#include "text/registry_name.h"
#include "text/display_text.h"

#include <algorithm>

namespace {

constexpr std::wstring_view SERVICES_SUBKEY = L"SYSTEM\\CurrentControlSet\\Services\\";
// Enough of the data to recognise it in a question box.
constexpr size_t SHOWN_DATA_LENGTH = 80;
constexpr size_t MOST_SERVICES_LISTED = MOST_SERVICES_NAMED;
// Values an undo question lists one by one before it counts the rest.
constexpr size_t MOST_UNDO_LINES = 10;

bool has_line_break(const std::wstring& text) {
    return text.find_first_of(L"\r\n") != std::wstring::npos;
}

std::wstring reason_lines(const std::vector<std::wstring>& reasons) {
    std::wstring text;
    for (const std::wstring& reason : reasons)
        text += L"\u2022 " + reason + L"\n";
    return text;
}

std::wstring after_undo_text(const UndoLine& line) {
    return line.after ? held_text_of(line.target.name, line.after)
                      : std::wstring(L"the value is removed");
}

std::wstring warned_service(const ServiceWarning& warning) {
    return service_with_display_name(warning.service, warning.display_name);
}

} // namespace

std::wstring shown_target(const ValueTarget& target) {
    return shown_name(target.path) + L"\\" + shown_name(target.name);
}

std::wstring logged_target(const ValueTarget& target) {
    return with_invisibles_shown(target.path) + L"\\" + with_invisibles_shown(target.name);
}

bool is_start_value_name(std::wstring_view name) {
    return same_registry_name(name, L"Start");
}

bool is_driver_only(const WholeNumber& value) {
    return value == WholeNumber::from_unsigned(0) || value == WholeNumber::from_unsigned(1);
}

std::wstring label_or(const WholeNumber& value, std::wstring_view fallback) {
    std::optional<std::wstring_view> label = start_label(value);
    return std::wstring(label ? *label : fallback);
}

std::optional<std::wstring> service_of_start_target(const ValueTarget& target) {
    if (!is_start_value_name(target.name))
        return std::nullopt;
    RegistryLocation location;
    try {
        location = normalize_registry_path(target.path, target.ends);
    } catch (const AppError&) {
        return std::nullopt; // no registry path, so no service's start type
    }
    if (location.root != RegistryRoot::LocalMachine ||
        location.subkey.size() <= SERVICES_SUBKEY.size() ||
        !same_registry_name(std::wstring_view(location.subkey).substr(0, SERVICES_SUBKEY.size()),
                            SERVICES_SUBKEY))
        return std::nullopt;
    std::wstring service = location.subkey.substr(SERVICES_SUBKEY.size());
    if (service.find(L'\\') != std::wstring::npos)
        return std::nullopt;
    return service;
}

std::wstring last_key_name(std::wstring_view path) {
    const size_t slash = path.rfind(L'\\');
    return std::wstring(slash == std::wstring_view::npos ? path : path.substr(slash + 1));
}

std::wstring join_names_at_most(const std::vector<std::wstring>& names, size_t limit) {
    const size_t shown = names.size() <= limit ? names.size() : limit;
    std::wstring text;
    for (size_t index = 0; index < shown; ++index) {
        if (index > 0)
            text += (index + 1 == names.size()) ? L" and " : L", ";
        text += names[index];
    }
    if (shown < names.size())
        text += L" and " + std::to_wstring(names.size() - shown) + L" more";
    return text;
}

std::vector<std::wstring> target_warning_reasons(const ValueTarget& target,
                                                 const TargetState& state,
                                                 bool created_is_unexpected) {
    std::vector<std::wstring> reasons;
    const std::wstring name_shown = shown_name(target.name);
    if (has_invisible_characters(target.path) || has_invisible_characters(target.name))
        reasons.push_back(L"The key path or value name holds invisible or control characters:\n" +
                          shown_name(target.path) + L"\\" + name_shown);
    if (!state.key_readable)
        return reasons; // an unknown root or a missing key: the write itself says so
    if (state.value && state.value->type != stored_type::dword)
        reasons.push_back(L"The value " + name_shown + L" holds " +
                          stored_type_name(state.value->type) +
                          L" data, which the DWORD would replace:\n" +
                          shorten_for_display(stored_value_text(*state.value), SHOWN_DATA_LENGTH));
    if (!state.value && created_is_unexpected)
        reasons.push_back(L"The value " + name_shown +
                          L" does not exist in this key; it would be created.");
    return reasons;
}

std::wstring target_warning_question(const std::vector<std::wstring>& reasons) {
    std::wstring text = L"Please check the target of this write:";
    for (const std::wstring& reason : reasons)
        text += L"\n\n" + reason;
    return text + L"\n\nWrite anyway?";
}

std::wstring backup_cannot_carry(const ValueTarget& target, std::wstring_view without_backup_hint) {
    if (!has_line_break(target.path) && !has_line_break(target.name))
        return {};
    return L"The key path or value name holds a line break, which a .reg backup file cannot hold "
           L"(importing it would restore nothing). No backup was made and nothing was written. " +
           std::wstring(without_backup_hint);
}

std::wstring service_with_display_name(const std::wstring& service,
                                       const std::wstring& display_name) {
    if (display_name.empty() || display_name == service)
        return service;
    return display_name + L" (" + service + L")";
}

std::wstring service_warning_title(const std::vector<ServiceWarning>& warnings) {
    WarningKinds any;
    for (const ServiceWarning& warning : warnings) {
        any.critical = any.critical || warning.kinds.critical;
        any.dependents = any.dependents || warning.kinds.dependents;
        any.unusual_value = any.unusual_value || warning.kinds.unusual_value;
        any.per_user = any.per_user || warning.kinds.per_user;
    }
    if (any.critical)
        return L"Critical service warning";
    const int kinds = int(any.dependents) + int(any.unusual_value) + int(any.per_user);
    if (kinds != 1)
        return L"Service warning";
    if (any.dependents)
        return L"Service dependents warning";
    if (any.unusual_value)
        return L"Unusual start value";
    return L"Per-user service warning";
}

std::wstring held_text_of(std::wstring_view value_name, const std::optional<StoredValue>& value) {
    std::wstring text = held_text(value);
    if (!value || !is_start_value_name(value_name))
        return text;
    std::optional<WholeNumber> number = stored_whole_number(*value);
    std::optional<std::wstring_view> label =
        (value->type == stored_type::dword && number) ? start_label(*number) : std::nullopt;
    return label ? text + L" (" + std::wstring(*label) + L")" : text;
}

namespace {

std::wstring records_text(const std::vector<ServiceWarning>& warnings, size_t service_count,
                          std::wstring_view ask_one, std::wstring_view ask_several) {
    if (service_count == 1)
        return L"Windows records this about " + warned_service(warnings[0]) + L":\n\n" +
               reason_lines(warnings[0].reasons) + L"\n" + std::wstring(ask_one);
    std::wstring text = L"Windows records this about these services:\n";
    for (const ServiceWarning& warning : warnings)
        text += L"\n" + warned_service(warning) + L":\n" + reason_lines(warning.reasons);
    return text + L"\n" + std::wstring(ask_several);
}

} // namespace

std::wstring service_warning_text(const std::vector<ServiceWarning>& warnings,
                                  size_t change_count) {
    return records_text(warnings, change_count, L"Change its start type anyway?",
                        L"Change their start types anyway?");
}

std::wstring service_stop_warning_text(const std::vector<ServiceWarning>& warnings,
                                       std::wstring_view verb) {
    return records_text(warnings, warnings.size(), std::wstring(verb) + L" it anyway?",
                        std::wstring(verb) + L" them anyway?");
}

std::wstring with_delayed_start_line(const std::wstring& confirmation,
                                     const std::optional<StoredValue>& delayed_autostart) {
    constexpr std::wstring_view question = L"\n\nContinue?";
    if (!delayed_autostart || !confirmation.ends_with(question))
        return confirmation;
    const std::wstring held = held_text(delayed_autostart);
    const std::wstring meaning = held == L"0"   ? L" (no delayed start)"
                                 : held == L"1" ? L" (Automatic (Delayed Start))"
                                                : L"";
    return confirmation.substr(0, confirmation.size() - question.size()) +
           L"\n\nIt also sets DelayedAutostart to " + held + meaning + L"." +
           std::wstring(question);
}

std::wstring apply_confirmation(const ValueTarget& target, const WholeNumber& value) {
    return L"This will set:\n\n" + shown_target(target) + L"\n\nto DWORD value: " +
           value.to_text() + L" - " + label_or(value, L"Custom") + L"\n\nContinue?";
}

std::wstring batch_confirmation(const std::vector<StartLine>& services, const WholeNumber& value) {
    std::wstring text =
        L"This will set the Start value of " + counted_services(services.size()) + L":\n\n";
    const size_t shown = std::min(services.size(), MOST_SERVICES_LISTED);
    for (size_t index = 0; index < shown; ++index)
        text += shown_name(services[index].service) + L": " + services[index].current + L" -> " +
                value.to_text() + L" - " + label_or(value, L"Custom") + L"\n";
    if (shown < services.size())
        text += L"and " + std::to_wstring(services.size() - shown) + L" more\n";
    return text + L"\nContinue?";
}

std::wstring single_start_confirmation(const ValueTarget& target, const StartLine& service,
                                       const WholeNumber& value) {
    return L"This will set:\n\n" + shown_target(target) + L"\n\n" + shown_name(service.service) +
           L": " + service.current + L" -> " + value.to_text() + L" - " +
           label_or(value, L"Custom") + L"\n\nContinue?";
}

std::wstring stop_now_check_text(const std::vector<std::wstring>& running) {
    if (running.size() == 1)
        return L"Stop " + shown_name(running[0]) + L" now (it is running)";
    return L"Stop the " + std::to_wstring(running.size()) + L" running services now";
}

std::wstring stop_question(const std::vector<std::wstring>& services) {
    if (services.size() == 1)
        return services[0] + L" is running. Disabled applies from its next start.\n\nStop " +
               services[0] + L" now?";
    return L"These services are running: " + join_names_at_most(services) +
           L". Disabled applies from their next start.\n\nStop them now?";
}

std::wstring undo_question(const std::vector<UndoLine>& lines) {
    std::wstring text;
    if (lines.size() == 1) {
        const UndoLine& line = lines[0];
        text = L"This will put back:\n\n" + shown_target(line.target) + L"\n\nNow: " +
               held_text_of(line.target.name, line.now) + L"\nAfter the undo: " +
               after_undo_text(line);
    } else {
        text = L"This will put back " + std::to_wstring(lines.size()) + L" values:\n";
        const size_t shown = std::min(lines.size(), MOST_UNDO_LINES);
        for (size_t index = 0; index < shown; ++index)
            text += L"\n" + shown_target(lines[index].target) + L"\n  Now: " +
                    held_text_of(lines[index].target.name, lines[index].now) +
                    L"; after the undo: " + after_undo_text(lines[index]);
        if (shown < lines.size())
            text += L"\nand " + std::to_wstring(lines.size() - shown) + L" more";
    }
    std::wstring changed;
    for (const UndoLine& line : lines)
        if (line.changed_since)
            changed += L"\n" + shown_target(line.target) + L": this program wrote " +
                       held_text_of(line.target.name, line.program_wrote) + L", it holds " +
                       held_text_of(line.target.name, line.now) + L" now.";
    if (!changed.empty())
        text +=
            L"\n\nChanged since this program wrote it (the undo overwrites that change):" + changed;
    return text + L"\n\nContinue?";
}

namespace {

// Lines of a preview before the rest is counted only.
constexpr size_t PREVIEW_LINES = 12;

std::wstring value_label(std::wstring_view name) {
    return name.empty() ? std::wstring(L"(Default)") : shown_name(name);
}

// A key or a file may hold many thousands of names; a box lists the first
// ones and counts the rest.
constexpr size_t PREVIEW_NAMES = 40;

std::wstring joined_labels(const std::vector<std::wstring>& names) {
    std::wstring text;
    for (size_t index = 0; index < names.size(); ++index) {
        if (index == PREVIEW_NAMES)
            return text + L" and " + std::to_wstring(names.size() - index) + L" more";
        text += (text.empty() ? L"" : L", ") + value_label(names[index]);
    }
    return text;
}

} // namespace

std::wstring restore_preview_text(const RestorePlan& plan, const std::wstring& file) {
    std::wstring text = L"This will import:\n" + shown_name(file) + L"\n\ninto the key:\n" +
                        shown_name(plan.key) + L"\n\n";
    if (plan.key_will_be_created)
        text += L"The key does not exist now; the restore creates it.\n\n";
    if (plan.outside_services_key)
        text +=
            L"This key lies outside HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services.\n\n";
    std::vector<const RestoreChange*> setting;
    std::vector<std::wstring> deleted;
    for (const RestoreChange& change : plan.changes) {
        if (change.kind == RestoreChangeKind::deleted)
            deleted.push_back(change.name);
        else
            setting.push_back(&change);
    }
    if (setting.empty() && deleted.empty())
        text += L"Every value in the file already holds its data.\n";
    if (!setting.empty())
        text += L"Values that change (now \u2192 in the file):\n";
    for (size_t index = 0; index < setting.size(); ++index) {
        if (index == PREVIEW_LINES) {
            text += L"  and " + std::to_wstring(setting.size() - index) + L" more\n";
            break;
        }
        const std::wstring& name = setting[index]->name;
        text += L"  " + value_label(name) + L": " +
                value_change_words(name, setting[index]->now, setting[index]->in_file) + L"\n";
    }
    if (!deleted.empty())
        text += std::wstring(setting.empty() ? L"" : L"\n") + L"Values the file deletes: " +
                joined_labels(deleted) + L"\n";
    if (!plan.left_alone.empty())
        text += L"\nNot in the file, left alone: " + joined_labels(plan.left_alone) + L"\n";
    if (plan.service_losing_start)
        text +=
            L"\n" + deleted_start_words(*plan.service_losing_start, plan.start_in_manager) + L"\n";
    return text + L"\nContinue?";
}

std::wstring restore_nothing_differs_text(const std::wstring& key, const std::wstring& file) {
    return L"Every value in " + shown_name(file) + L" already holds its data in the key:\n" +
           shown_name(key) + L"\n\nNothing was imported.";
}

std::wstring
changed_since_confirmation_question(const std::vector<ChangedSinceConfirmation>& changed) {
    std::wstring text =
        changed.size() == 1
            ? std::wstring(L"This value changed after you confirmed:\n\n")
            : std::to_wstring(changed.size()) + L" values changed after you confirmed:\n\n";
    const size_t shown = std::min(changed.size(), MOST_SERVICES_LISTED);
    for (size_t index = 0; index < shown; ++index) {
        const ChangedSinceConfirmation& item = changed[index];
        text += shown_target(item.target) + L": " + held_text_of(item.target.name, item.confirmed) +
                L" when you confirmed, now " + held_text_of(item.target.name, item.now) + L"\n";
    }
    if (shown < changed.size())
        text += L"and " + std::to_wstring(changed.size() - shown) + L" more\n";
    return text + L"\nWrite " + (changed.size() == 1 ? L"it" : L"them") +
           L" as confirmed all the same? No leaves " + (changed.size() == 1 ? L"it" : L"them") +
           L" as " + (changed.size() == 1 ? L"it is" : L"they are") + L" now.";
}

namespace {

// A value's name in full, as a restore's lines name it.
std::wstring full_value_label(std::wstring_view name) {
    return name.empty() ? std::wstring(L"(Default)") : std::wstring(name);
}

std::wstring joined_value_names(const std::vector<std::wstring>& names) {
    std::wstring text;
    for (const std::wstring& name : names)
        text += (text.empty() ? L"" : L", ") + full_value_label(name);
    return text;
}

std::wstring new_or_removed(const std::optional<StoredValue>& value) {
    return value ? held_text(value) : std::wstring(L"(removed)");
}

} // namespace

std::wstring message_of_current_exception() {
    return current_exception_text(L"Unknown error.");
}

std::optional<TypedFieldProblem> typed_field_problem(const ValueTarget& target) {
    if (target.path.empty())
        return TypedFieldProblem{L"Missing path", L"Enter or select a registry path."};
    if (target.name.empty())
        return TypedFieldProblem{L"Missing value name",
                                 L"Enter a registry value name, for example Start."};
    return std::nullopt;
}

std::wstring unfit_dword_text(const WholeNumber& number) {
    return L"The value " + number.to_text() +
           L" does not fit in a DWORD (0 to 4294967295). Nothing was written.";
}

std::wstring key_cannot_be_opened_text(std::wstring_view path, std::wstring_view reason) {
    return L"The key " + shown_name(path) + L" cannot be opened: " + std::wstring(reason) +
           L"\n\nNothing was written.";
}

std::wstring no_backup_in_folder_text(std::wstring_view reason) {
    return L"No backup could be made in the backups folder: " + std::wstring(reason) +
           L"\n\nNothing was written.";
}

std::wstring start_types_not_saved_text(std::wstring_view reason) {
    return L"The start types could not be saved before the first change: " + std::wstring(reason) +
           L"\n\nNothing was written.";
}

std::wstring backup_of_key_failed_text(std::wstring_view key_name, std::wstring_view reason) {
    return L"Backup of " + std::wstring(key_name) + L" failed: " + std::wstring(reason) +
           L"\n\nNothing was written.";
}

std::wstring guard_unreadable_line(std::wstring_view reason) {
    return L"What Windows records about the services could not be read: " + std::wstring(reason);
}

std::wstring already_set_line(std::wstring_view service, std::wstring_view start_words) {
    return std::wstring(service) + L" is already " + std::wstring(start_words) + L".";
}

std::wstring values_confirmation(const std::vector<ValueBeforeAfter>& values) {
    std::wstring text = L"This will set " + counted_values(values.size()) + L":\n\n";
    for (const ValueBeforeAfter& value : values)
        text += shown_target(value.target) + L": " + held_text(value.now) + L" -> " +
                new_or_removed(value.after) + L"\n";
    return text + L"\nContinue?";
}

std::wstring would_set_line(const ValueTarget& target, const std::optional<StoredValue>& now,
                            std::wstring_view new_text) {
    return L"Would set " + logged_target(target) + L": " +
           (now ? stored_value_text(*now) : std::wstring(L"unknown")) + L" -> " +
           std::wstring(new_text);
}

std::wstring set_line(const ValueTarget& target, const std::optional<StoredValue>& before,
                      std::wstring_view new_text) {
    return L"Set " + logged_target(target) + L": " +
           (before ? stored_value_text(*before) : std::wstring(L"unknown")) + L" -> " +
           std::wstring(new_text);
}

std::wstring undid_line(const ValueTarget& target, const std::optional<StoredValue>& now,
                        const std::optional<StoredValue>& put_back) {
    return L"Undid " + logged_target(target) + L": " + held_text(now) + L" -> " +
           new_or_removed(put_back);
}

std::wstring not_held_after_write_text(const ValueTarget& target,
                                       const std::optional<StoredValue>& after,
                                       const std::optional<StoredValue>& wanted) {
    return shown_target(target) + L" holds " + held_text(after) + L" after the write, not " +
           held_text(wanted) + L".";
}

std::wstring left_as_it_is_line(const ValueTarget& target, const std::optional<StoredValue>& now) {
    return L"Left as it is (changed since the confirmation): " + logged_target(target) + L": " +
           held_text(now);
}

std::optional<std::wstring> manager_disagreement_text(const std::wstring& service,
                                                      ManagerSetting setting, std::uint32_t number,
                                                      const std::optional<ManagerStartType>& used) {
    if (!used)
        return service + L": the Service Control Manager no longer knows this service after "
                         L"the write.";
    if (setting == ManagerSetting::start_type && used->start != number)
        return service + L": the Service Control Manager uses " + start_type_name(used->start) +
               L" after the write, not " + start_type_name(number) + L".";
    if (setting == ManagerSetting::delayed_start && used->delayed &&
        *used->delayed != (number == 1))
        return service + L": the Service Control Manager " +
               (*used->delayed ? L"keeps" : L"has no") + L" delayed start after the write.";
    return std::nullopt;
}

std::wstring changed_of_text(size_t changed, size_t total) {
    return std::to_wstring(changed) + L" of " + std::to_wstring(total) + L" changed";
}

std::wstring importing_line(size_t count, std::wstring_view key) {
    return L"Importing " + counted_values(count) + L" into " + std::wstring(key) + L"...";
}

std::wstring restore_incomplete_line(std::wstring_view key,
                                     const std::vector<std::wstring>& names) {
    return L"Restore incomplete: " + std::wstring(key) + L": these values differ from the file: " +
           joined_value_names(names);
}

std::wstring restore_incomplete_text(std::wstring_view key,
                                     const std::vector<std::wstring>& names) {
    return L"The import ran, but these values of " + std::wstring(key) +
           L" do not hold the file's data:\n\n" + joined_value_names(names);
}

std::wstring restored_text(std::wstring_view key, std::wstring_view file) {
    return L"The key " + std::wstring(key) + L" was restored from:\n" + std::wstring(file);
}
