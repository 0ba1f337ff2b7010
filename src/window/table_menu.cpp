// The service table's context menu (right click, Shift+F10, the menu key), its
// commands, and the window's keyboard shortcuts.
#include "window/main_window.h"
#include "text/counted_noun.h"
#include "window/policy_template_command.h"
#include "window/start_types_command.h"

#include "registry_data/errors.h"
#include "system/file_bytes.h"
#include "core/change_plan.h"
#include "core/service_tip.h"
#include "system/system_error.h"
#include "window/commands.h"
#include "window/control_ids.h"
#include "dialogs/help_menu.h"
#include "window/failure_text.h"
#include "core/table_text.h"
#include "ui/file_dialogs.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr wchar_t CSV_DIALOG_TITLE[] = L"Export to CSV";

// Window class names, which the system matches without regard to case.
bool has_class(HWND window, std::wstring_view name) {
    wchar_t class_name[32] = {};
    int length = GetClassNameW(window, class_name, static_cast<int>(std::size(class_name)));
    return CompareStringOrdinal(class_name, length, name.data(), static_cast<int>(name.size()),
                                TRUE) == CSTR_EQUAL;
}

// Ctrl+Z in an edit field (a combo box's own one included) undoes typing there.
bool is_text_field(HWND window) {
    return window && (has_class(window, L"Edit") || has_class(window, L"ComboBox") ||
                      has_class(GetParent(window), L"ComboBox"));
}

// Destroys a popup menu when the handler ends.
class PopupMenu {
  public:
    PopupMenu() : menu_(CreatePopupMenu()) {
        if (!menu_)
            throw_system_error(static_cast<LONG>(GetLastError()));
    }
    HMENU get() const noexcept { return menu_.get(); }
    HMENU release() noexcept { return menu_.release(); }
    void add(UINT id, const wchar_t* text, bool enabled = true) {
        if (!AppendMenuW(menu_.get(), MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), id, text))
            throw_system_error(static_cast<LONG>(GetLastError()));
    }
    // An item whose tick is a dot: one of a set of choices.
    void add_choice(UINT id, const wchar_t* text) {
        add(id, text);
        MENUITEMINFOW item{};
        item.cbSize = sizeof(item);
        item.fMask = MIIM_FTYPE;
        item.fType = MFT_STRING | MFT_RADIOCHECK;
        SetMenuItemInfoW(menu_.get(), id, FALSE, &item);
    }
    void add_separator() { AppendMenuW(menu_.get(), MF_SEPARATOR, 0, nullptr); }
    void add_submenu(PopupMenu& submenu, const wchar_t* text, bool enabled) {
        if (!AppendMenuW(menu_.get(), MF_POPUP | (enabled ? MF_ENABLED : MF_GRAYED),
                         reinterpret_cast<UINT_PTR>(submenu.get()), text))
            throw_system_error(static_cast<LONG>(GetLastError()));
        submenu.release(); // this menu owns it now
    }

  private:
    unique_menu menu_;
};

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

bool key_down(int key) {
    return (GetKeyState(key) & 0x8000) != 0;
}

} // namespace

// Items are greyed and ticked when the menu opens (WM_INITMENUPOPUP), from
// the same table of commands as the menu bar's.
void RegistryServiceEditor::show_table_menu(POINT screen_point) {
    PopupMenu start_types;
    start_types.add_choice(IDM_TABLE_SET_DISABLED, L"&Disabled");
    start_types.add_choice(IDM_TABLE_SET_MANUAL, L"&Manual");
    start_types.add_choice(IDM_TABLE_SET_AUTOMATIC, L"&Automatic");
    start_types.add_choice(IDM_TABLE_SET_DELAYED_AUTOMATIC, L"Automatic (D&elayed Start)");

    // The selection's start type is not needed here: the submenu's items are
    // ticked when it opens.
    const WindowFacts facts = window_facts(*this, false);
    PopupMenu menu;
    menu.add(IDM_EDIT_COPY, L"&Copy\tCtrl+C");
    menu.add(IDM_TABLE_COPY_KEY_NAME, L"Copy &key name");
    menu.add(IDM_TABLE_COPY_REGISTRY_PATH, L"Copy registry &path");
    menu.add_separator();
    menu.add(IDM_TABLE_READ, L"&Read");
    // Several rows go through the batch change: one warning, one confirmation.
    menu.add_submenu(start_types, L"Set start &type",
                     availability(Action::set_start_type, facts).enabled);
    menu.add_separator();
    menu.add(IDM_TABLE_START_SERVICES, L"&Start");
    menu.add(IDM_TABLE_STOP_SERVICES, L"St&op");
    menu.add(IDM_TABLE_RESTART_SERVICES, L"Rest&art");
    menu.add_separator();
    // "P" is Copy registry path's; "i" is free in this menu.
    menu.add(IDM_TABLE_PROPERTIES, L"Propert&ies\u2026\tAlt+Enter");
    menu.add_separator();
    menu.add(IDM_BACKUPS_OPEN_FOLDER, L"Open &backups folder");
    menu.add(IDM_FILE_EXPORT_CSV, L"&Export to CSV\u2026");
    menu.add(IDM_FILE_EXPORT_POLICY_TEMPLATE, L"Export as &Group Policy template\u2026");
    update_menu_items(menu.get(), facts);
    TrackPopupMenuEx(menu.get(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, screen_point.x,
                     screen_point.y, window_, nullptr);
}

bool RegistryServiceEditor::run_command(UINT id) {
    const Command* command = find_command(id);
    if (!command)
        return false;
    // Menus grey what cannot run; a key still reaches the handler, which says
    // why nothing happens where that helps (Ctrl+Z with nothing to undo).
    command->run(*this);
    return true;
}

void RegistryServiceEditor::read_topmost_selected_row() {
    if (std::optional<size_t> position = tree().topmost_selected())
        read_row(*position);
}

void RegistryServiceEditor::open_backups_folder() {
    if (hooks_.open_backups_folder)
        hooks_.open_backups_folder(window_);
}

void RegistryServiceEditor::save_start_types() {
    save_start_types_command(window_, workspace_.computer(),
                             [this](std::wstring_view text) { log(text); });
}

void RegistryServiceEditor::open_help_link(UINT help_command) {
    open_url(window_, url_for_help_command(help_command), hooks_.open_url);
}

void RegistryServiceEditor::show_about() {
    show_about_dialog(window_, hooks_.open_url);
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

void RegistryServiceEditor::export_listed_services_to_csv() {
    const std::optional<std::wstring> chosen =
        choose_file_to_save(window_, {CSV_DIALOG_TITLE, L"services.csv",
                                      L"CSV files (*.csv)\0*.csv\0All files (*.*)\0*.*\0", L"csv"});
    if (!chosen)
        return;
    const std::wstring& path = *chosen;
    TextRows rows;
    rows.push_back(service_csv_headings());
    for (const TableRow& row : tree().rows()) {
        // The five columns and the description: the file's form whatever is shown.
        std::vector<std::wstring> fields(
            row.cells.begin(),
            row.cells.begin() + static_cast<std::ptrdiff_t>(SERVICE_COLUMN_HEADINGS.size()));
        fields.push_back(row.description);
        rows.push_back(std::move(fields));
    }
    try {
        write_file_bytes(path, csv_file_bytes(rows));
        log(L"Exported " + counted_services(tree().rows().size()) + L" to " + path);
    } catch (...) {
        std::wstring message = current_failure_message();
        log(L"Export failed: " + message);
        show_error(L"Export failed", message);
    }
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

void RegistryServiceEditor::focus_search_entry() {
    SetFocus(controls_.search_entry);
    SendMessageW(controls_.search_entry, EM_SETSEL, 0, -1);
}

// Keys that work the same wherever the focus is in the window, and the
// table's own. True when the key was used up.
bool RegistryServiceEditor::handle_shortcut(const MSG& message) {
    WPARAM key = message.wParam;
    bool control = key_down(VK_CONTROL);
    bool shift = key_down(VK_SHIFT);
    bool alt = key_down(VK_MENU);
    bool menu_key = key == VK_APPS || (key == VK_F10 && shift && !control);
    if (message.message == WM_KEYUP || message.message == WM_SYSKEYUP) {
        // The menu opened on the key going down; the system would open it
        // again on the key coming up.
        return menu_key && message.hwnd == tree().handle();
    }
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN)
        return false;
    if (const Command* command =
            command_for_key(static_cast<UINT>(key), control, shift, alt,
                            message.hwnd == tree().handle(), is_text_field(message.hwnd))) {
        run_command(command->id);
        return true;
    }
    // The frames' access keys: frames lie under the controls they surround, so
    // "the control after the label" does not lead into them.
    if (key == 'N' && alt && !control && !shift) {
        focus_search_entry();
        return true;
    }
    if (key == 'L' && alt && !control && !shift) {
        SetFocus(controls_.log_text);
        return true;
    }
    if (message.hwnd != tree().handle())
        return false;
    if (menu_key) {
        // At the focused row, or the table's top left corner when there is none.
        POINT at{0, 0};
        int focused = ListView_GetNextItem(tree().handle(), -1, LVNI_FOCUSED);
        RECT row{};
        if (focused >= 0 && ListView_GetItemRect(tree().handle(), focused, &row, LVIR_LABEL))
            at = POINT{row.left, row.bottom};
        ClientToScreen(tree().handle(), &at);
        show_table_menu(at);
        return true;
    }
    return false;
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
