// Several services at once: one warning, one confirmation, a backup of every
// key before anything is written, then one write per service and a summary.
#include "window/main_window.h"

#include "registry/backup_export.h"
#include "registry/registry_access.h"
#include "window/busy_wait.h"
#include "window/failure_text.h"

#include <algorithm>

namespace {

constexpr size_t MOST_SERVICES_LISTED = 10;

std::wstring service_path(const std::wstring& service) {
    return L"HKEY_LOCAL_MACHINE\\" + std::wstring(SERVICES_PATH) + L"\\" + service;
}

std::wstring label_text(const WholeNumber& value) {
    std::optional<std::wstring_view> label = start_label(value);
    return std::wstring(label ? *label : L"Custom");
}

std::wstring new_value_text(const WholeNumber& value) {
    return value.to_text() + L" - " + label_text(value);
}

std::wstring current_start_text(const std::wstring& service) {
    try {
        return format_start_value(reg_data_to_whole_number(
            read_reg_value(service_path(service), L"Start", PathEnds::exact).data));
    } catch (...) {
        return format_start_value(std::nullopt);
    }
}

std::wstring batch_confirmation(const std::vector<std::wstring>& services,
                                const WholeNumber& value) {
    std::wstring text =
        L"This will set the Start value of " + std::to_wstring(services.size()) + L" services:\n\n";
    const size_t shown = std::min(services.size(), MOST_SERVICES_LISTED);
    for (size_t index = 0; index < shown; ++index)
        text += services[index] + L": " + current_start_text(services[index]) + L" -> " +
                new_value_text(value) + L"\n";
    if (shown < services.size())
        text += L"and " + std::to_wstring(services.size() - shown) + L" more\n";
    return text + L"\nContinue?";
}

} // namespace

void RegistryServiceEditor::set_start_type_of_rows(const WholeNumber& value) {
    std::vector<size_t> positions = tree_.selected_positions();
    if (positions.empty())
        return;
    if (positions.size() == 1) {
        // One service: exactly the Apply flow, with the choice in the value box.
        std::wstring choice = value.to_text();
        for (std::wstring_view entry : START_TYPE_CHOICES)
            if (parse_dword_from_text(entry) == value)
                choice = entry;
        set_start_type_of_selection(choice);
        return;
    }
    std::vector<std::wstring> services;
    for (size_t position : positions)
        services.push_back(tree_.rows()[position].cells[0]);

    if (!confirm_driver_only_value(value) || refuse_without_admin())
        return;
    std::vector<StartChange> changes;
    for (const std::wstring& service : services)
        changes.push_back(StartChange{service, value});
    if (!accept_service_warnings(changes))
        return;
    if (!ask_yes_no(L"Confirm registry write", batch_confirmation(services, value),
                    MB_ICONQUESTION))
        return;
    write_start_values(services, value);
}

void RegistryServiceEditor::write_start_values(const std::vector<std::wstring>& services,
                                               const WholeNumber& value) {
    // Every backup first, each verified: one that fails means nothing at all is written.
    // Paths are built from the key names, so they name each key exactly.
    if (backup_var()) {
        ProcessLimits limits;
        limits.time_limit = hooks_.reg_tool_time_limit;
        limits.wait = paint_only_waiter(window_);
        for (const std::wstring& service : services) {
            try {
                log(L"Backup exported: " + export_registry_backup(service_path(service), L"Start",
                                                                  limits, PathEnds::exact));
            } catch (...) {
                std::wstring message = L"Backup of " + service + L" failed: " +
                                       current_failure_message() + L"\n\nNothing was written.";
                log(L"Write failed: " + message);
                show_error(L"Write failed", message);
                return;
            }
        }
    }
    std::vector<std::wstring> failed;
    std::vector<std::wstring> changed;
    for (const std::wstring& service : services) {
        const std::wstring path = service_path(service);
        std::wstring old_text = L"unknown";
        try {
            old_text = reg_data_to_text(read_reg_value(path, L"Start", PathEnds::exact).data);
        } catch (...) {
            // As in a single write: a value that cannot be read is "unknown".
        }
        try {
            std::optional<LastChange> change =
                change_before_write(WriteTarget{path, L"Start", PathEnds::exact});
            set_dword_value(path, L"Start", value, PathEnds::exact);
            last_change_ = std::move(change);
            log(L"Set " + path + L"\\Start: " + old_text + L" -> " + value.to_text() + L" (" +
                label_text(value) + L")");
            changed.push_back(service);
        } catch (...) {
            std::wstring message = current_failure_message();
            log(L"Write failed: " + path + L"\\Start: " + message);
            failed.push_back(service + L" (" + message + L")");
        }
        // Rows are found by key again: a search may have refilled the table meanwhile.
        const auto& rows = tree_.rows();
        for (size_t position = 0; position < rows.size(); ++position) {
            if (rows[position].cells[0] != service)
                continue;
            try {
                tree_.set_cell(position, ServiceColumn::start,
                               format_start_value(
                                   reg_data_to_whole_number(read_reg_value(path, L"Start").data)));
            } catch (...) {
                // The row keeps its text, as after a single write.
            }
        }
    }
    std::vector<std::wstring> running;
    for (const std::wstring& service : changed)
        if (report_service_state(service) == SERVICE_RUNNING)
            running.push_back(service);

    std::wstring summary =
        std::to_wstring(changed.size()) + L" of " + std::to_wstring(services.size()) + L" changed";
    if (failed.empty()) {
        show_information(L"Start types changed", summary + L".");
    } else {
        summary += L"; failed: ";
        for (size_t index = 0; index < failed.size(); ++index)
            summary += (index ? L", " : L"") + failed[index];
        show_error(L"Start types changed", summary);
    }
    if (value == WholeNumber::from_unsigned(4))
        offer_to_stop_services(running);
}
