// The edit area: reading a registry value and writing a DWORD after the checks
// and confirmations, with an optional backup of the key first.
#include "window/main_window.h"

#include "registry/backup_export.h"
#include "registry/errors.h"
#include "registry/registry_access.h"
#include "registry/value_display.h"
#include "text/display_text.h"
#include "text/unicode_text.h"
#include "window/busy_wait.h"
#include "window/failure_text.h"

namespace {

constexpr wchar_t DRIVER_ONLY_QUESTION[] =
    L"Boot (0) and System (1) are normally for drivers, not regular Windows services.\n\n"
    L"Are you sure you want to continue?";
constexpr wchar_t REGISTRY_UPDATED_TEXT[] =
    L"Registry value updated.\n\nFor services, this changes the startup type. It may not stop an "
    L"already-running service until you stop it or reboot.";

std::wstring label_or(const WholeNumber& value, std::wstring_view fallback) {
    std::optional<std::wstring_view> label = start_label(value);
    return std::wstring(label ? *label : fallback);
}

bool is_driver_only(const WholeNumber& value) {
    return value == WholeNumber::from_unsigned(0) || value == WholeNumber::from_unsigned(1);
}

bool same_ignoring_case(std::wstring_view left, std::wstring_view right) {
    return CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(),
                                static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

// True when path and name address the Start value of that service's own key.
bool names_service_start(const WriteTarget& target, std::wstring_view service_key) {
    if (!same_ignoring_case(target.name, L"Start"))
        return false;
    RegistryLocation location = normalize_registry_path(target.path, target.ends);
    std::wstring service_subkey = std::wstring(SERVICES_PATH) + L"\\" + std::wstring(service_key);
    return location.root == RegistryRoot::LocalMachine &&
           same_ignoring_case(location.subkey, service_subkey);
}

// The system says "file not found" for a missing key and a missing value
// alike; the text after it says which one is missing, and where.
std::wstring read_failure_text(const std::wstring& message, const std::wstring& path,
                               const std::wstring& name) {
    try {
        throw;
    } catch (const SystemError& error) {
        return explain_read_failure(message, error.code(), path, name);
    } catch (...) {
        return message;
    }
}

} // namespace

void RegistryServiceEditor::on_tree_select() {
    std::optional<size_t> position = tree_.topmost_selected();
    std::optional<std::uint64_t> row_id;
    if (position)
        row_id = tree_.rows()[*position].id;
    // Clicking the selected row again, or type-ahead landing on it, changes nothing.
    if (row_id == selected_row_read_)
        return;
    selected_row_read_ = row_id;
    if (position)
        read_row(*position);
}

void RegistryServiceEditor::read_row(size_t position) {
    const std::wstring& key = tree_.rows()[position].cells[0];
    selection_path_ = L"HKEY_LOCAL_MACHINE\\" + std::wstring(SERVICES_PATH) + L"\\" + key;
    set_path_var(selection_path_);
    set_value_name_var(L"Start");
    refresh_current_value();
}

WriteTarget RegistryServiceEditor::edit_target() const {
    std::wstring path = path_var();
    std::wstring name = trim_white_space(value_name_var());
    if (!selection_path_.empty() && path == selection_path_)
        return WriteTarget{path, name, PathEnds::exact};
    return WriteTarget{trim_white_space(path), name, PathEnds::trimmed};
}

void RegistryServiceEditor::refresh_current_value() {
    const WriteTarget target = edit_target();
    const std::wstring& path = target.path;
    const std::wstring& name = target.name;
    if (path.empty() || name.empty()) {
        set_current_value_var(L"No registry path or value name entered");
        return;
    }
    try {
        RegValue value = read_reg_value(path, name, target.ends);
        set_current_value_var(shown_value_text(name, value));
        log(L"Read " + path + L"\\" + name + L": " + reg_data_to_text(value.data));
    } catch (...) {
        std::wstring message = read_failure_text(current_failure_message(), path, name);
        set_current_value_var(L"Could not read value: " + message);
        log(L"Read failed: " + message);
    }
}

bool RegistryServiceEditor::confirm_driver_only_value(const WholeNumber& value) const {
    return !is_driver_only(value) ||
           ask_yes_no(L"Driver-only startup value", DRIVER_ONLY_QUESTION, MB_ICONWARNING);
}

bool RegistryServiceEditor::refuse_without_admin() const {
    if (admin_mode_)
        return false;
    show_error(L"Administrator required",
               L"This change requires administrator rights. Restart the app as administrator.");
    return true;
}

void RegistryServiceEditor::apply_value() {
    const WriteTarget target = edit_target();
    const std::wstring& path = target.path;
    const std::wstring& name = target.name;
    if (path.empty()) {
        show_error(L"Missing path", L"Enter or select a registry path.");
        return;
    }
    if (name.empty()) {
        show_error(L"Missing value name", L"Enter a registry value name, for example Start.");
        return;
    }
    WholeNumber value;
    try {
        value = parse_dword_from_text(value_data_var());
    } catch (const AppError& error) {
        show_error(L"Invalid value", error.message());
        return;
    }
    if (is_start_value_name(name) && !confirm_driver_only_value(value))
        return;
    if (refuse_without_admin())
        return;
    // A created value only surprises when the path names a selected service.
    std::vector<std::wstring> reasons =
        write_target_warnings(target, target.ends == PathEnds::exact);
    if (!reasons.empty() &&
        !ask_yes_no(L"Check the write target", write_target_question(reasons), MB_ICONWARNING))
        return;
    std::optional<std::wstring> service = service_of_start_value(path, name, target.ends);
    if (service && !accept_service_warnings({{*service, value}}))
        return;
    std::wstring confirmation = L"This will set:\n\n" + path + L"\\" + name +
                                L"\n\nto DWORD value: " + value.to_text() + L" - " +
                                label_or(value, L"Custom") + L"\n\nContinue?";
    if (!ask_yes_no(L"Confirm registry write", confirmation, MB_ICONQUESTION))
        return;
    try {
        write_value(target, value);
    } catch (...) {
        std::wstring message = current_failure_message();
        log(L"Write failed: " + message); // the log cuts a flood of tool output
        show_error(L"Write failed", message);
    }
}

void RegistryServiceEditor::write_value(const WriteTarget& target, const WholeNumber& value) {
    const std::wstring& path = target.path;
    const std::wstring& name = target.name;
    if (backup_var()) {
        std::wstring problem = backup_cannot_carry(target);
        if (!problem.empty())
            throw AppError(problem);
        ProcessLimits limits;
        limits.time_limit = hooks_.reg_tool_time_limit;
        limits.wait = paint_only_waiter(window_);
        std::wstring backup_file = export_registry_backup(path, name, limits, target.ends);
        log(L"Backup exported: " + backup_file);
    }
    std::wstring old_text = L"unknown";
    try {
        old_text = reg_data_to_text(read_reg_value(path, name, target.ends).data);
    } catch (...) {
        // A value that cannot be read yet (often: it does not exist) is "unknown".
    }
    std::optional<LastChange> change = change_before_write(target);
    set_dword_value(path, name, value, target.ends);
    last_change_ = std::move(change);
    log(L"Set " + path + L"\\" + name + L": " + old_text + L" -> " + value.to_text() + L" (" +
        label_or(value, L"Custom") + L")");
    refresh_current_value();
    refresh_selected_tree_row();
    std::optional<std::wstring> service = service_of_start_value(path, name, target.ends);
    std::optional<DWORD> state = service ? report_service_state(*service) : std::nullopt;
    show_information(L"Registry updated", REGISTRY_UPDATED_TEXT);
    if (state == SERVICE_RUNNING && value == WholeNumber::from_unsigned(4))
        offer_to_stop_services({*service});
}

// Only a write to the selected service's own Start value changes its row;
// a write elsewhere leaves the row as it was.
void RegistryServiceEditor::refresh_selected_tree_row() {
    std::optional<size_t> position = tree_.topmost_selected();
    if (!position)
        return;
    try {
        const WriteTarget target = edit_target();
        if (!names_service_start(target, tree_.rows()[*position].cells[0]))
            return;
        RegValue value = read_reg_value(target.path, target.name, target.ends);
        tree_.set_cell(*position, ServiceColumn::start,
                       format_start_value(reg_data_to_whole_number(value.data)));
    } catch (...) {
        // The row keeps its old text; the write itself has succeeded.
    }
}
