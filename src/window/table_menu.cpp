// Handles the service table's context menu (right click, Shift+F10, the menu key)
// and the commands on the selected rows that it offers.
#include "window/main_window.h"
#include "window/policy_template_command.h"

#include "registry_data/errors.h"
#include "core/change_plan.h"
#include "core/service_tip.h"
#include "system/system_error.h"
#include "window/commands.h"
#include "window/failure_text.h"
#include "core/table_text.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

void set_clipboard_text(HWND owner, const std::wstring& text) {
    if (!OpenClipboard(owner))
        throw_system_error(static_cast<LONG>(GetLastError()), L"Could not open the clipboard");
    EmptyClipboard();
    size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    unique_global memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
    if (memory) {
        if (void* target = GlobalLock(memory.get())) {
            std::memcpy(target, text.c_str(), bytes);
            GlobalUnlock(memory.get());
        }
        if (SetClipboardData(CF_UNICODETEXT, memory.get()))
            memory.release(); // the clipboard owns it now
    }
    CloseClipboard();
}

} // namespace

// Items are greyed and ticked when the menu opens (WM_INITMENUPOPUP), from
// the same table of commands as the menu bar's.
void RegistryServiceEditor::show_table_menu(POINT screen_point) {
    // The selection's start type is not needed here: the submenu's items are
    // ticked when it opens.
    const WindowFacts facts = window_facts(*this, false);
    unique_menu menu(create_popup_menu(table_menu_layout(), facts));
    update_menu_items(menu.get(), facts);
    TrackPopupMenuEx(menu.get(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, screen_point.x,
                     screen_point.y, window_, nullptr);
}

void RegistryServiceEditor::read_topmost_selected_row() {
    if (std::optional<size_t> position = tree().topmost_selected())
        read_row(*position);
}

void RegistryServiceEditor::open_backups_folder() {
    if (hooks_.open_backups_folder)
        hooks_.open_backups_folder(window_);
}

void RegistryServiceEditor::copy_current_value() {
    try {
        current_value_line_.copy_to_clipboard(window_);
    } catch (...) {
        log(L"Copy failed: " + current_failure_message());
    }
}

void RegistryServiceEditor::copy_selected_rows() const {
    std::vector<size_t> selected = tree().selected_positions();
    if (selected.empty())
        return;
    TextRows rows;
    std::vector<std::wstring> heading;
    for (const auto& [column, label] : heading_labels)
        heading.emplace_back(label);
    rows.push_back(std::move(heading));
    for (size_t position : selected) {
        const RowCells& cells = tree().rows()[position].cells;
        // The five columns, as the heading names them, whatever else is shown.
        rows.emplace_back(cells.begin(),
                          cells.begin() + static_cast<std::ptrdiff_t>(rows.front().size()));
    }
    set_clipboard_text(window_, tab_separated_text(rows));
}

void RegistryServiceEditor::copy_selected_key_names() const {
    std::wstring text;
    for (size_t position : tree().selected_positions())
        text += tree().rows()[position].cells[0] + L"\r\n";
    if (!text.empty())
        set_clipboard_text(window_, text.substr(0, text.size() - 2));
}

void RegistryServiceEditor::copy_selected_registry_paths() const {
    std::wstring text;
    for (size_t position : tree().selected_positions())
        text += service_key_path(tree().rows()[position].cells[0]) + L"\r\n";
    if (!text.empty())
        set_clipboard_text(window_, text.substr(0, text.size() - 2));
}

// The plan is the core's, from the selected services and what they have
// now; DelayedAutostart is read only when the choice depends on it.
void RegistryServiceEditor::set_start_type_of_selection(StartChoice start) {
    const bool read_delay = choice_reads_delayed_autostart(start_type_choice(start));
    std::vector<std::wstring> names = selected_services(tree());
    // Thousands of rows: one read of them all, as long work.
    std::vector<std::optional<WholeNumber>> delays(names.size());
    if (read_delay)
        delays = service_numbers(workspace_.computer(), names, L"DelayedAutostart");
    std::vector<ChosenService> services;
    for (size_t index = 0; index < names.size(); ++index)
        services.push_back(ChosenService{std::move(names[index]), std::move(delays[index])});
    if (services.empty())
        return;
    run_start_type_plan(table_start_type_plan(services, start));
}

// A value editor's Apply shows its key, value name and entry in the editor's
// fields, as if typed there; the plan itself is never read back from them.
ChangeOutcome RegistryServiceEditor::run_start_type_plan(const ChangePlan& plan) {
    if (plan.typed) {
        set_path_var(plan.typed->target.path);
        set_value_name_var(plan.typed->target.name);
        set_value_data_var(plan.typed->value_text);
    }
    return run_change(plan);
}

void RegistryServiceEditor::export_policy_template() {
    std::vector<size_t> positions = tree().selected_positions();
    const TemplateRows rows =
        positions.empty() ? TemplateRows::every_listed : TemplateRows::selected;
    if (positions.empty())
        for (size_t position = 0; position < tree().rows().size(); ++position)
            positions.push_back(position);
    std::vector<std::wstring> services;
    for (size_t position : positions)
        services.push_back(tree().rows()[position].cells[0]);
    export_policy_template_command(window_, workspace_.computer(), services, rows,
                                   [this](std::wstring_view text) { log(text); });
}

std::optional<StartChoice> RegistryServiceEditor::selection_start_choice() const {
    std::vector<size_t> selected = tree().selected_positions();
    if (selected.empty())
        return std::nullopt;
    constexpr std::array<std::pair<StartChoice, int>, 3> numbers = {
        {{StartChoice::disabled, 4}, {StartChoice::manual, 3}, {StartChoice::automatic, 2}}};
    const std::wstring& first = tree().rows()[selected[0]].cells[2];
    for (size_t position : selected)
        if (tree().rows()[position].cells[2] != first)
            return std::nullopt;
    std::optional<StartChoice> shown;
    for (const auto& [choice, number] : numbers)
        if (first == format_start_value(WholeNumber::from_unsigned(static_cast<unsigned>(number))))
            shown = choice;
    if (shown != StartChoice::automatic)
        return shown;
    // The cell shows Start only; DelayedAutostart is read for the selected rows
    // as the menu opens, the way the hover tip reads it. On this thread: work
    // elsewhere would disable the window, which ends the menu. Reading stops
    // at the first row that differs from the first one.
    const bool first_delayed =
        service_number(workspace_.computer(), tree().rows()[selected[0]].cells[0],
                       L"DelayedAutostart") == WholeNumber::from_unsigned(1);
    for (size_t index = 1; index < selected.size(); ++index)
        if ((service_number(workspace_.computer(), tree().rows()[selected[index]].cells[0],
                            L"DelayedAutostart") == WholeNumber::from_unsigned(1)) != first_delayed)
            return std::nullopt;
    return first_delayed ? StartChoice::delayed_automatic : StartChoice::automatic;
}
