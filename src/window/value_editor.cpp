// The edit area: reading a registry value, handing the typed DWORD write to
// the change runner, and showing what a change did to the rows and the line.
#include "window/main_window.h"

#include "core/change_texts.h"
#include "registry_data/errors.h"
#include "core/value_display.h"
#include "registry_data/stored_value.h"
#include "text/registry_name.h"
#include "text/unicode_text.h"
#include "window/failure_text.h"

#include <unordered_map>
#include <unordered_set>

void RegistryServiceEditor::on_tree_select() {
    std::optional<size_t> position = tree().topmost_selected();
    std::optional<std::uint64_t> row_id;
    if (position)
        row_id = tree().rows()[*position].id;
    if (edit_target_.select_row(row_id) && position)
        read_row(*position);
}

void RegistryServiceEditor::read_row(size_t position) {
    const std::wstring& key = tree().rows()[position].cells[0];
    set_path_var(edit_target_.select_service(key));
    set_value_name_var(L"Start");
    refresh_current_value();
}

ValueTarget RegistryServiceEditor::edit_target() const {
    return edit_target_.target(path_var(), value_name_var());
}

void RegistryServiceEditor::refresh_current_value(bool log_read) {
    const ValueTarget target = edit_target();
    const std::wstring& path = target.path;
    const std::wstring& name = target.name;
    if (path.empty() || name.empty()) {
        set_current_value_var(L"No registry path or value name entered");
        return;
    }
    try {
        const StoredValue value = workspace_.computer().read_existing_value(target);
        set_current_value_var(shown_value_text(name, value));
        if (log_read)
            log(L"Read " + path + L"\\" + name + L": " + stored_value_text(value));
    } catch (...) {
        std::wstring message = current_failure_message();
        set_current_value_var(L"Could not read value: " + message);
        if (log_read)
            log(L"Read failed: " + message);
    }
}

void RegistryServiceEditor::apply_value() {
    const ValueTarget target = edit_target();
    // A created value only surprises when the path names a selected service.
    run_change(
        apply_dword_plan(TypedDword{target, value_data_var(), target.ends == PathEnds::exact}));
}

ChangeOutcome RegistryServiceEditor::run_change(const ChangePlan& plan) {
    // A listing read beside this change may have been read before its writes.
    if (follower_)
        follower_->own_change_made();
    try {
        ChangeOutcome outcome = workspace_.run_change(plan, backup_var());
        if (follower_)
            follower_->own_change_made();
        return outcome;
    } catch (...) {
        std::wstring message = current_failure_message();
        log(L"Write failed: " + message);
        show_error(L"Write failed", message);
        ChangeOutcome failed;
        failed.status = ChangeStatus::failed;
        return failed;
    }
}

// A batch changes thousands of services of a table of tens of thousands of
// rows: one read of their Start values (as long work) and one pass over the
// rows, instead of a read and a pass for each.
void RegistryServiceEditor::show_changed_values(const std::vector<ValueTarget>& targets) {
    // A listing read before these writes (during a box) is not handed over.
    if (follower_)
        follower_->own_change_made();
    const ValueTarget shown = edit_target();
    bool shown_changed = false;
    std::vector<std::wstring> services;
    std::vector<ValueTarget> starts;
    std::unordered_set<std::wstring> listed; // registry_name_key of each service
    for (const ValueTarget& target : targets) {
        shown_changed = shown_changed || (!shown.path.empty() && same_key(shown, target) &&
                                          same_registry_name(shown.name, target.name));
        const ValueTarget start{target.path, L"Start", target.ends};
        std::optional<std::wstring> service = service_of_start_target(start);
        if (!service || !workspace_.is_found(*service) ||
            !listed.insert(registry_name_key(*service)).second)
            continue;
        services.push_back(std::move(*service));
        starts.push_back(start);
    }
    if (shown_changed)
        refresh_current_value(workspace_.running_kind() == ChangeKind::apply_dword);
    if (services.empty())
        return;
    const std::vector<std::optional<std::optional<StoredValue>>> values =
        workspace_.computer().read_values(starts);
    std::unordered_map<std::wstring, std::wstring> start_texts; // by registry_name_key
    for (size_t index = 0; index < services.size() && index < values.size(); ++index) {
        if (!values[index])
            continue; // a key that cannot be read now: its rows keep their text
        const std::optional<WholeNumber> start =
            *values[index] ? stored_whole_number(**values[index]) : std::nullopt;
        workspace_.note_start(services[index], start);
        start_texts.emplace(registry_name_key(services[index]), format_start_value(start));
    }
    const auto& rows = tree().rows();
    bool changed = false;
    for (size_t position = 0; position < rows.size(); ++position) {
        const auto text = start_texts.find(registry_name_key(rows[position].cells[0]));
        // Redrawn once below: a redraw per row costs a round trip each.
        if (text != start_texts.end())
            changed =
                tree().set_cell(position, ServiceColumn::start, text->second, false) || changed;
    }
    if (changed)
        tree().redraw_rows();
}

// Every row of the changed key's service shows its Start again; the value
// line follows when it shows a value of that key (the value editor's own
// write logs the read, as a read by hand does).
void RegistryServiceEditor::show_changed_value(const ValueTarget& target) {
    if (follower_)
        follower_->own_change_made();
    const ValueTarget shown = edit_target();
    if (!shown.path.empty() && same_key(shown, target) &&
        same_registry_name(shown.name, target.name))
        refresh_current_value(workspace_.running_kind() == ChangeKind::apply_dword);
    std::optional<std::wstring> service =
        service_of_start_target(ValueTarget{target.path, L"Start", target.ends});
    // A service the filter hides is kept current too: choosing another
    // filter lists it by its Start now.
    if (!service || !workspace_.is_found(*service))
        return;
    std::optional<WholeNumber> start;
    try {
        const std::optional<StoredValue> value =
            workspace_.computer().read_value(ValueTarget{target.path, L"Start", target.ends});
        start = value ? stored_whole_number(*value) : std::nullopt;
    } catch (const AppError&) {
        return; // a key that cannot be read now: the rows keep their text
    }
    workspace_.note_start(*service, start);
    const auto& rows = tree().rows();
    for (size_t position = 0; position < rows.size(); ++position)
        if (same_registry_name(rows[position].cells[0], *service))
            tree().set_cell(position, ServiceColumn::start, format_start_value(start));
}
