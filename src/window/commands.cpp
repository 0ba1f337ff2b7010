// Handles the window's commands: their ids, menus, availability and keys.
#include "window/commands.h"
#include "window/service_commands_flow.h"
#include "window/undo_restore.h"

#include "dialogs/help_menu.h"
#include "system/system_error.h"
#include "window/computer_switch.h"
#include "window/control_ids.h"
#include "window/main_window.h"
#include "window/service_properties.h"
#include "window/start_type_commands.h"

#include <array>
#include <utility>

namespace {

using Editor = RegistryServiceEditor;

template <ServiceColumn column> void sort_by(Editor& editor) {
    editor.table_view().sort_by(column);
}
template <UINT help_command> void open_help_link(Editor& editor) {
    editor.open_help_link(help_command);
}
template <StartChoice choice> void set_start(Editor& editor) {
    editor.set_start_type_of_selection(choice);
}

// View > Show: the filter follows from the action and the one in force,
// decided in one place.
template <Action action> void show_only(Editor& editor) {
    if (const std::optional<ServiceFilter> filter =
            filter_after(action, editor.workspace().filter()))
        editor.show_only(*filter);
}

template <Action action> void toggle_column(Editor& editor) {
    if (const std::optional<ServiceColumn> column = column_toggled_by(action))
        if (editor.table_view().toggle_added_column(*column, editor.dpi()))
            editor.read_manager_cells_now(); // In Effect and Process ID are read only while shown
}

template <ServiceCommand command> void control_services(Editor& editor) {
    control_selected_services(editor, command);
}

constexpr KeyChord key(UINT code, KeyScope scope = KeyScope::window) {
    return KeyChord{code, false, false, scope};
}
constexpr KeyChord alt_key(UINT code, KeyScope scope) {
    return KeyChord{code, false, false, scope, true};
}
constexpr KeyChord control_key(UINT code, KeyScope scope = KeyScope::window) {
    return KeyChord{code, true, false, scope};
}

const std::array COMMANDS = {
    Command{IDM_FILE_CONNECT_ANOTHER, Action::connect_another, connect_to_another_computer,
            std::nullopt},
    Command{IDM_FILE_CONNECT_THIS, Action::connect_this, connect_to_this_computer, std::nullopt},
    Command{IDM_FILE_EXPORT_CSV, Action::export_csv,
            [](Editor& e) { e.export_listed_services_to_csv(); }, std::nullopt},
    Command{IDM_FILE_EXPORT_POLICY_TEMPLATE, Action::export_policy_template,
            [](Editor& e) { e.export_policy_template(); }, std::nullopt},
    Command{IDM_FILE_EXIT, Action::exit,
            [](Editor& e) { PostMessageW(e.window(), WM_CLOSE, 0, 0); }, std::nullopt},
    Command{IDM_EDIT_COPY, Action::copy_rows, [](Editor& e) { e.copy_selected_rows(); },
            control_key('C', KeyScope::table)},
    Command{IDM_EDIT_SELECT_ALL, Action::select_all, [](Editor& e) { e.tree().select_all(); },
            control_key('A', KeyScope::table)},
    Command{IDM_EDIT_FIND, Action::find, [](Editor& e) { e.focus_search_entry(); },
            control_key('F')},
    Command{IDM_EDIT_COPY_CURRENT_VALUE, Action::copy_current_value,
            [](Editor& e) { e.copy_current_value(); }, std::nullopt},
    Command{IDM_VIEW_REFRESH, Action::refresh, [](Editor& e) { e.repeat_last_search(); },
            key(VK_F5)},
    Command{IDM_VIEW_SORT_BY_KEY, Action::sort_by_key, sort_by<ServiceColumn::key>, std::nullopt},
    Command{IDM_VIEW_SORT_BY_DISPLAY, Action::sort_by_display, sort_by<ServiceColumn::display>,
            std::nullopt},
    Command{IDM_VIEW_SORT_BY_START, Action::sort_by_start, sort_by<ServiceColumn::start>,
            std::nullopt},
    Command{IDM_VIEW_SORT_BY_IMAGE, Action::sort_by_image, sort_by<ServiceColumn::image>,
            std::nullopt},
    Command{IDM_VIEW_SORT_BY_STATUS, Action::sort_by_status, sort_by<ServiceColumn::status>,
            std::nullopt},
    Command{IDM_VIEW_SORT_REVERSE, Action::sort_reverse,
            [](Editor& e) { e.table_view().reverse_sort(); }, std::nullopt},
    Command{IDM_VIEW_SHOW_ALL, Action::show_all, show_only<Action::show_all>, std::nullopt},
    Command{IDM_VIEW_SHOW_AUTOMATIC, Action::show_automatic, show_only<Action::show_automatic>,
            std::nullopt},
    Command{IDM_VIEW_SHOW_MANUAL, Action::show_manual, show_only<Action::show_manual>,
            std::nullopt},
    Command{IDM_VIEW_SHOW_DISABLED, Action::show_disabled, show_only<Action::show_disabled>,
            std::nullopt},
    Command{IDM_VIEW_SHOW_BOOT_AND_SYSTEM, Action::show_boot_and_system,
            show_only<Action::show_boot_and_system>, std::nullopt},
    Command{IDM_VIEW_SHOW_RUNNING, Action::show_running, show_only<Action::show_running>,
            std::nullopt},
    Command{IDM_VIEW_SHOW_STOPPED, Action::show_stopped, show_only<Action::show_stopped>,
            std::nullopt},
    Command{IDM_VIEW_WINDOWS_NAMES, Action::windows_names,
            [](Editor& e) { e.show_windows_names(!e.workspace().windows_names()); }, std::nullopt},
    Command{IDM_VIEW_SHOW_SERVICES, Action::show_services, show_only<Action::show_services>,
            std::nullopt},
    Command{IDM_VIEW_SHOW_DRIVERS, Action::show_drivers, show_only<Action::show_drivers>,
            std::nullopt},
    Command{IDM_VIEW_SHOW_BOTH_KINDS, Action::show_both_kinds, show_only<Action::show_both_kinds>,
            std::nullopt},
    Command{IDM_VIEW_COLUMN_DESCRIPTION, Action::column_description,
            toggle_column<Action::column_description>, std::nullopt},
    Command{IDM_VIEW_COLUMN_LOG_ON_AS, Action::column_log_on_as,
            toggle_column<Action::column_log_on_as>, std::nullopt},
    Command{IDM_VIEW_COLUMN_TYPE, Action::column_type, toggle_column<Action::column_type>,
            std::nullopt},
    Command{IDM_VIEW_COLUMN_STARTUP_TYPE, Action::column_startup_type,
            toggle_column<Action::column_startup_type>, std::nullopt},
    Command{IDM_VIEW_COLUMN_IN_EFFECT, Action::column_in_effect,
            toggle_column<Action::column_in_effect>, std::nullopt},
    Command{IDM_VIEW_COLUMN_PROCESS_ID, Action::column_process_id,
            toggle_column<Action::column_process_id>, std::nullopt},
    Command{IDM_BACKUPS_UNDO, Action::undo, undo_last_change,
            control_key('Z', KeyScope::outside_text_fields)},
    Command{IDM_BACKUPS_RESTORE, Action::restore, restore_from_backup, std::nullopt},
    Command{IDM_BACKUPS_OPEN_FOLDER, Action::open_backups_folder,
            [](Editor& e) { e.open_backups_folder(); }, std::nullopt},
    Command{IDM_BACKUPS_SAVE_START_TYPES, Action::save_start_types,
            [](Editor& e) { e.save_start_types(); }, std::nullopt},
    Command{IDM_BACKUPS_HISTORY, Action::history, open_history, std::nullopt},
    Command{IDM_BACKUPS_COMPARE_START_TYPES, Action::compare_start_types,
            open_start_type_comparison, std::nullopt},
    Command{IDM_HELP_VISIT_WEBSITE, Action::visit_website, open_help_link<IDM_HELP_VISIT_WEBSITE>,
            std::nullopt},
    Command{IDM_HELP_USER_MANUAL, Action::user_manual, open_help_link<IDM_HELP_USER_MANUAL>,
            key(VK_F1)},
    Command{IDM_HELP_DONATE, Action::donate, open_help_link<IDM_HELP_DONATE>, std::nullopt},
    Command{IDM_HELP_ABOUT, Action::about, [](Editor& e) { e.show_about(); }, std::nullopt},
    Command{IDM_TABLE_COPY_KEY_NAME, Action::copy_key_names,
            [](Editor& e) { e.copy_selected_key_names(); }, std::nullopt},
    Command{IDM_TABLE_COPY_REGISTRY_PATH, Action::copy_registry_paths,
            [](Editor& e) { e.copy_selected_registry_paths(); }, std::nullopt},
    Command{IDM_TABLE_READ, Action::read_row, [](Editor& e) { e.read_topmost_selected_row(); },
            std::nullopt},
    Command{IDM_TABLE_SET_DISABLED, Action::set_disabled, set_start<StartChoice::disabled>,
            std::nullopt},
    Command{IDM_TABLE_SET_MANUAL, Action::set_manual, set_start<StartChoice::manual>, std::nullopt},
    Command{IDM_TABLE_SET_AUTOMATIC, Action::set_automatic, set_start<StartChoice::automatic>,
            std::nullopt},
    Command{IDM_TABLE_SET_DELAYED_AUTOMATIC, Action::set_delayed_automatic,
            set_start<StartChoice::delayed_automatic>, std::nullopt},
    Command{IDM_TABLE_START_SERVICES, Action::start_services,
            control_services<ServiceCommand::start>, std::nullopt},
    Command{IDM_TABLE_STOP_SERVICES, Action::stop_services, control_services<ServiceCommand::stop>,
            std::nullopt},
    Command{IDM_TABLE_RESTART_SERVICES, Action::restart_services,
            control_services<ServiceCommand::restart>, std::nullopt},
    // Alt+Enter opens an item's properties throughout Windows.
    Command{IDM_TABLE_PROPERTIES, Action::properties, open_service_properties,
            alt_key(VK_RETURN, KeyScope::table)},
};

bool in_text_field_scope(const KeyChord& chord, bool in_table, bool in_text_field) {
    switch (chord.scope) {
    case KeyScope::table:
        return in_table;
    case KeyScope::outside_text_fields:
        return !in_text_field;
    case KeyScope::window:
    default:
        return true;
    }
}

// The command of a menu item; nothing for a separator, a submenu or an item
// that is no command.
const Command* command_at(HMENU menu, int position) {
    const UINT id = GetMenuItemID(menu, position);
    if (id == static_cast<UINT>(-1))
        return nullptr;
    return find_command(id);
}

} // namespace

std::span<const Command> window_commands() {
    return COMMANDS;
}

const Command* find_command(UINT id) {
    for (const Command& command : COMMANDS)
        if (command.id == id)
            return &command;
    return nullptr;
}

WindowFacts window_facts(const RegistryServiceEditor& editor, bool with_selection_start) {
    WindowFacts facts;
    facts.rows = editor.tree().rows().size();
    facts.selected = editor.tree().selected_count();
    if (with_selection_start)
        facts.selection_start = editor.selection_start_choice();
    editor.workspace().add_facts(facts);
    facts.added_columns = editor.tree().added_columns();
    facts.can_undo = editor.can_undo();
    facts.has_current_value = !editor.current_value_line().text().empty();
    facts.can_open_backups_folder = editor.can_open_backups_folder();
    facts.can_connect = static_cast<bool>(editor.hooks().connect);
    return facts;
}

bool command_enabled(const Command& command, const RegistryServiceEditor& editor) {
    return availability(command.action, window_facts(editor, false)).enabled;
}

const Command* command_for_key(UINT key, bool control, bool shift, bool alt, bool in_table,
                               bool in_text_field) {
    for (const Command& command : COMMANDS) {
        if (!command.key)
            continue;
        const KeyChord& chord = *command.key;
        if (chord.key == key && chord.control == control && chord.shift == shift &&
            chord.alt == alt && in_text_field_scope(chord, in_table, in_text_field))
            return &command;
    }
    return nullptr;
}

void update_menu_items(HMENU menu, const WindowFacts& facts) {
    for (int position = 0; position < GetMenuItemCount(menu); ++position) {
        const Command* command = command_at(menu, position);
        if (!command)
            continue;
        const Availability now = availability(command->action, facts);
        EnableMenuItem(menu, static_cast<UINT>(position),
                       MF_BYPOSITION | (now.enabled ? MF_ENABLED : MF_GRAYED));
        if (now.checked)
            CheckMenuItem(menu, static_cast<UINT>(position),
                          MF_BYPOSITION | (*now.checked ? MF_CHECKED : MF_UNCHECKED));
    }
}

void update_menu_items(HMENU menu, const RegistryServiceEditor& editor) {
    bool ticks_start = false;
    for (int position = 0; position < GetMenuItemCount(menu); ++position)
        if (const Command* command = command_at(menu, position))
            ticks_start = ticks_start || ticks_selection_start(command->action);
    update_menu_items(menu, window_facts(editor, ticks_start));
}

namespace {

// Destroys a menu unless it was handed on.
class MenuUnderConstruction {
  public:
    MenuUnderConstruction(HMENU menu) : menu_(menu) {
        if (!menu_)
            fail();
    }
    HMENU get() const noexcept { return menu_.get(); }
    HMENU release() noexcept { return menu_.release(); }
    MenuUnderConstruction& item(UINT id, const wchar_t* text) {
        if (!AppendMenuW(menu_.get(), MF_STRING, id, text))
            fail();
        return *this;
    }
    // An item of a group of which one is chosen: its tick shows as a dot.
    MenuUnderConstruction& radio_item(UINT id, const wchar_t* text) {
        item(id, text);
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE;
        info.fType = MFT_STRING | MFT_RADIOCHECK;
        if (!SetMenuItemInfoW(menu_.get(), id, FALSE, &info))
            fail();
        return *this;
    }
    MenuUnderConstruction& separator() {
        if (!AppendMenuW(menu_.get(), MF_SEPARATOR, 0, nullptr))
            fail();
        return *this;
    }
    MenuUnderConstruction& submenu(MenuUnderConstruction& inner, const wchar_t* text) {
        if (!AppendMenuW(menu_.get(), MF_POPUP, reinterpret_cast<UINT_PTR>(inner.get()), text))
            fail();
        inner.release();
        return *this;
    }
    // Puts this menu into the bar at a position; the bar owns it then.
    void insert_into(HMENU bar, UINT position, const wchar_t* title) {
        if (!InsertMenuW(bar, position, MF_BYPOSITION | MF_POPUP,
                         reinterpret_cast<UINT_PTR>(menu_.get()), title))
            fail();
        release();
    }

  private:
    [[noreturn]] static void fail() {
        throw_system_error(static_cast<LONG>(GetLastError()), L"Could not create the menus");
    }
    unique_menu menu_;
};

} // namespace

HMENU create_main_menu_bar(bool can_open_backups_folder) {
    MenuUnderConstruction bar(create_help_menu_bar());
    insert_backups_menu(bar.get(), can_open_backups_folder);

    MenuUnderConstruction sort_by_menu(CreatePopupMenu());
    sort_by_menu.item(IDM_VIEW_SORT_BY_KEY, L"Registry &Key")
        .item(IDM_VIEW_SORT_BY_DISPLAY, L"&Display Name")
        .item(IDM_VIEW_SORT_BY_START, L"Current &Start")
        .item(IDM_VIEW_SORT_BY_IMAGE, L"&ImagePath")
        .item(IDM_VIEW_SORT_BY_STATUS, L"S&tatus")
        .separator()
        .item(IDM_VIEW_SORT_REVERSE, L"&Reverse order");
    MenuUnderConstruction show_menu(CreatePopupMenu());
    show_menu.radio_item(IDM_VIEW_SHOW_ALL, L"&All")
        .separator()
        .radio_item(IDM_VIEW_SHOW_AUTOMATIC, L"A&utomatic")
        .radio_item(IDM_VIEW_SHOW_MANUAL, L"&Manual")
        .radio_item(IDM_VIEW_SHOW_DISABLED, L"&Disabled")
        .radio_item(IDM_VIEW_SHOW_BOOT_AND_SYSTEM, L"&Boot and system")
        .separator()
        .radio_item(IDM_VIEW_SHOW_RUNNING, L"&Running")
        .radio_item(IDM_VIEW_SHOW_STOPPED, L"S&topped")
        .separator()
        .radio_item(IDM_VIEW_SHOW_SERVICES, L"&Services")
        .radio_item(IDM_VIEW_SHOW_DRIVERS, L"Dri&vers")
        .radio_item(IDM_VIEW_SHOW_BOTH_KINDS, L"Services a&nd drivers");
    MenuUnderConstruction columns_menu(CreatePopupMenu());
    columns_menu.item(IDM_VIEW_COLUMN_DESCRIPTION, L"&Description")
        .item(IDM_VIEW_COLUMN_LOG_ON_AS, L"&Log On As")
        .item(IDM_VIEW_COLUMN_TYPE, L"&Type")
        .item(IDM_VIEW_COLUMN_STARTUP_TYPE, L"&Startup Type")
        .item(IDM_VIEW_COLUMN_IN_EFFECT, L"&In Effect")
        .item(IDM_VIEW_COLUMN_PROCESS_ID, L"&Process ID");
    MenuUnderConstruction view(CreatePopupMenu());
    view.item(IDM_VIEW_REFRESH, L"&Refresh\tF5")
        .submenu(sort_by_menu, L"&Sort by")
        .submenu(show_menu, L"S&how")
        .item(IDM_VIEW_WINDOWS_NAMES, L"&Windows' names")
        .submenu(columns_menu, L"&Columns");
    view.insert_into(bar.get(), 0, L"&View");

    MenuUnderConstruction edit(CreatePopupMenu());
    edit.item(IDM_EDIT_COPY, L"&Copy\tCtrl+C")
        .item(IDM_EDIT_SELECT_ALL, L"Select &all\tCtrl+A")
        .item(IDM_EDIT_FIND, L"&Find\tCtrl+F")
        .separator()
        .item(IDM_EDIT_COPY_CURRENT_VALUE, L"Copy current &value");
    edit.insert_into(bar.get(), 0, L"&Edit");

    MenuUnderConstruction file(CreatePopupMenu());
    file.item(IDM_FILE_CONNECT_ANOTHER, L"&Connect to another computer\u2026")
        .item(IDM_FILE_CONNECT_THIS, L"Connect to &this computer")
        .separator()
        .item(IDM_FILE_EXPORT_CSV, L"&Export to CSV\u2026")
        .item(IDM_FILE_EXPORT_POLICY_TEMPLATE, L"Export as &Group Policy template\u2026")
        .separator()
        .item(IDM_FILE_EXIT, L"E&xit");
    file.insert_into(bar.get(), 0, L"&File");
    return bar.release();
}
