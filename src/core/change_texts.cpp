#include "core/change_texts.h"

#include "core/stored_value.h"
#include "text/registry_name.h"
#include "text/display_text.h"

#include <algorithm>

namespace {

constexpr std::wstring_view SERVICES_SUBKEY = L"SYSTEM\\CurrentControlSet\\Services\\";
// Enough of the data to recognise it in a question box.
constexpr size_t SHOWN_DATA_LENGTH = 80;
constexpr size_t MOST_SERVICES_LISTED = 10;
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

std::wstring lower_first(std::wstring text) {
    if (!text.empty() && text[0] >= L'A' && text[0] <= L'Z')
        text[0] = static_cast<wchar_t>(text[0] + 32);
    return text;
}

std::wstring after_undo_text(const std::optional<StoredValue>& after) {
    return after ? held_text(after) : std::wstring(L"the value is removed");
}

} // namespace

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
    } catch (...) {
        return std::nullopt;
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
    const std::wstring shown_name = with_invisibles_shown(target.name);
    if (has_invisible_characters(target.path) || has_invisible_characters(target.name))
        reasons.push_back(L"The key path or value name holds invisible or control characters:\n" +
                          with_invisibles_shown(target.path) + L"\\" + shown_name);
    if (!state.key_readable)
        return reasons; // an unknown root or a missing key: the write itself says so
    if (state.value && state.value->type != stored_type::dword)
        reasons.push_back(L"The value " + shown_name + L" holds " +
                          stored_type_name(state.value->type) +
                          L" data, which the DWORD would replace:\n" +
                          shorten_for_display(stored_value_text(*state.value), SHOWN_DATA_LENGTH));
    if (!state.value && created_is_unexpected)
        reasons.push_back(L"The value " + shown_name +
                          L" does not exist in this key; it would be created.");
    return reasons;
}

std::wstring target_warning_question(const std::vector<std::wstring>& reasons) {
    std::wstring text = L"Please check the target of this write:";
    for (const std::wstring& reason : reasons)
        text += L"\n\n" + reason;
    return text + L"\n\nWrite anyway?";
}

std::wstring backup_cannot_carry(const ValueTarget& target) {
    if (!has_line_break(target.path) && !has_line_break(target.name))
        return {};
    return L"The key path or value name holds a line break, which a .reg backup file cannot hold "
           L"(importing it would restore nothing). No backup was made and nothing was written. "
           L"Untick \"Export .reg backup before writing\" to write without a backup.";
}

std::wstring service_warning_text(const std::vector<ServiceWarning>& warnings,
                                  size_t change_count) {
    if (change_count == 1)
        return L"Windows records this about " + warnings[0].service + L":\n\n" +
               reason_lines(warnings[0].reasons) + L"\nChange its start type anyway?";
    std::wstring text = L"Windows records this about these services:\n";
    for (const ServiceWarning& warning : warnings)
        text += L"\n" + warning.service + L":\n" + reason_lines(warning.reasons);
    return text + L"\nChange their start types anyway?";
}

std::wstring apply_confirmation(const ValueTarget& target, const WholeNumber& value) {
    return L"This will set:\n\n" + target_text(target) + L"\n\nto DWORD value: " +
           value.to_text() + L" - " + label_or(value, L"Custom") + L"\n\nContinue?";
}

std::wstring batch_confirmation(const std::vector<StartLine>& services, const WholeNumber& value) {
    std::wstring text =
        L"This will set the Start value of " + std::to_wstring(services.size()) + L" services:\n\n";
    const size_t shown = std::min(services.size(), MOST_SERVICES_LISTED);
    for (size_t index = 0; index < shown; ++index)
        text += services[index].service + L": " + services[index].current + L" -> " +
                value.to_text() + L" - " + label_or(value, L"Custom") + L"\n";
    if (shown < services.size())
        text += L"and " + std::to_wstring(services.size() - shown) + L" more\n";
    return text + L"\nContinue?";
}

std::wstring service_state_line(const std::wstring& service, ServiceState state) {
    return service + L" is " + lower_first(service_state_label(state)) +
           L"; the new start type applies from its next start.";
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
        text = L"This will put back:\n\n" + target_text(line.target) + L"\n\nNow: " +
               held_text(line.now) + L"\nAfter the undo: " + after_undo_text(line.after);
    } else {
        text = L"This will put back " + std::to_wstring(lines.size()) + L" values:\n";
        const size_t shown = std::min(lines.size(), MOST_UNDO_LINES);
        for (size_t index = 0; index < shown; ++index)
            text += L"\n" + target_text(lines[index].target) + L"\n  Now: " +
                    held_text(lines[index].now) + L"; after the undo: " +
                    after_undo_text(lines[index].after);
        if (shown < lines.size())
            text += L"\nand " + std::to_wstring(lines.size() - shown) + L" more";
    }
    std::wstring changed;
    for (const UndoLine& line : lines)
        if (line.changed_since)
            changed += L"\n" + target_text(line.target) + L": this program wrote " +
                       held_text(line.program_wrote) + L", it holds " + held_text(line.now) +
                       L" now.";
    if (!changed.empty())
        text += L"\n\nChanged since this program wrote it (the undo overwrites that change):" +
                changed;
    return text + L"\n\nContinue?";
}
