// Handles the window's commands: each id to its action, through one table of ids and menus.
#include "window/commands.h"
#include "window/service_commands_flow.h"
#include "window/undo_restore.h"

#include "system/system_error.h"
#include "window/computer_switch.h"
#include "window/history_and_comparison.h"
#include "window/main_window.h"
#include "window/service_properties.h"

#include <string>

// The table's key codes are Windows' own.
static_assert(virtual_key::enter == VK_RETURN && virtual_key::f1 == VK_F1 &&
              virtual_key::f5 == VK_F5);

namespace {

using Editor = RegistryServiceEditor;

// View > Show: the filter follows from the action and the one in force,
// decided in one place.
void show_only(Editor& editor, Action action) {
    if (const std::optional<ServiceFilter> filter =
            filter_after(action, editor.workspace().filter()))
        editor.show_only(*filter);
}

void toggle_column(Editor& editor, Action action) {
    if (const std::optional<ServiceColumn> column = column_toggled_by(action))
        if (editor.table_view().toggle_added_column(*column, editor.dpi()))
            editor.read_manager_cells_now(); // In Effect and Process ID are read only while shown
}

// What each command does in this window. A command added to the table
// without a case here is a compiler warning (-Wswitch).
void run(const WindowCommand& command, Editor& e) {
    switch (command.id) {
    case IDM_FILE_CONNECT_ANOTHER:
        return connect_to_another_computer(e);
    case IDM_FILE_CONNECT_THIS:
        return connect_to_this_computer(e);
    case IDM_FILE_EXPORT_CSV:
        return e.export_listed_services_to_csv();
    case IDM_FILE_EXPORT_POLICY_TEMPLATE:
        return e.export_policy_template();
    case IDM_FILE_EXIT:
        PostMessageW(e.window(), WM_CLOSE, 0, 0);
        return;
    case IDM_EDIT_COPY:
        return e.copy_selected_rows();
    case IDM_EDIT_SELECT_ALL:
        return e.tree().select_all();
    case IDM_EDIT_FIND:
        return e.focus_search_entry();
    case IDM_EDIT_COPY_CURRENT_VALUE:
        return e.copy_current_value();
    case IDM_VIEW_REFRESH:
        return e.repeat_last_search();
    case IDM_VIEW_SORT_BY_KEY:
        return e.table_view().sort_by(ServiceColumn::key);
    case IDM_VIEW_SORT_BY_DISPLAY:
        return e.table_view().sort_by(ServiceColumn::display);
    case IDM_VIEW_SORT_BY_START:
        return e.table_view().sort_by(ServiceColumn::start);
    case IDM_VIEW_SORT_BY_IMAGE:
        return e.table_view().sort_by(ServiceColumn::image);
    case IDM_VIEW_SORT_BY_STATUS:
        return e.table_view().sort_by(ServiceColumn::status);
    case IDM_VIEW_SORT_REVERSE:
        return e.table_view().reverse_sort();
    case IDM_VIEW_SHOW_ALL:
    case IDM_VIEW_SHOW_AUTOMATIC:
    case IDM_VIEW_SHOW_MANUAL:
    case IDM_VIEW_SHOW_DISABLED:
    case IDM_VIEW_SHOW_BOOT_AND_SYSTEM:
    case IDM_VIEW_SHOW_RUNNING:
    case IDM_VIEW_SHOW_STOPPED:
    case IDM_VIEW_SHOW_SERVICES:
    case IDM_VIEW_SHOW_DRIVERS:
    case IDM_VIEW_SHOW_BOTH_KINDS:
        return show_only(e, command.action);
    case IDM_VIEW_WINDOWS_NAMES:
        return e.show_windows_names(!e.workspace().windows_names());
    case IDM_VIEW_COLUMN_DESCRIPTION:
    case IDM_VIEW_COLUMN_LOG_ON_AS:
    case IDM_VIEW_COLUMN_TYPE:
    case IDM_VIEW_COLUMN_STARTUP_TYPE:
    case IDM_VIEW_COLUMN_IN_EFFECT:
    case IDM_VIEW_COLUMN_PROCESS_ID:
        return toggle_column(e, command.action);
    case IDM_BACKUPS_UNDO:
        return undo_last_change(e);
    case IDM_BACKUPS_RESTORE:
        return restore_from_backup(e);
    case IDM_BACKUPS_OPEN_FOLDER:
        return e.open_backups_folder();
    case IDM_BACKUPS_SAVE_START_TYPES:
        return e.save_start_types();
    case IDM_BACKUPS_HISTORY:
        return open_history(e);
    case IDM_BACKUPS_COMPARE_START_TYPES:
        return open_start_type_comparison(e);
    case IDM_HELP_VISIT_WEBSITE:
    case IDM_HELP_USER_MANUAL:
    case IDM_HELP_DONATE:
        return e.open_help_link(command.id);
    case IDM_HELP_ABOUT:
        return e.show_about();
    case IDM_TABLE_COPY_KEY_NAME:
        return e.copy_selected_key_names();
    case IDM_TABLE_COPY_REGISTRY_PATH:
        return e.copy_selected_registry_paths();
    case IDM_TABLE_READ:
        return e.read_topmost_selected_row();
    case IDM_TABLE_SET_DISABLED:
        return e.set_start_type_of_selection(StartChoice::disabled);
    case IDM_TABLE_SET_MANUAL:
        return e.set_start_type_of_selection(StartChoice::manual);
    case IDM_TABLE_SET_AUTOMATIC:
        return e.set_start_type_of_selection(StartChoice::automatic);
    case IDM_TABLE_SET_DELAYED_AUTOMATIC:
        return e.set_start_type_of_selection(StartChoice::delayed_automatic);
    case IDM_TABLE_START_SERVICES:
        return control_selected_services(e, ServiceCommand::start);
    case IDM_TABLE_STOP_SERVICES:
        return control_selected_services(e, ServiceCommand::stop);
    case IDM_TABLE_RESTART_SERVICES:
        return control_selected_services(e, ServiceCommand::restart);
    case IDM_TABLE_PROPERTIES:
        return open_service_properties(e);
    }
}

// The command of a menu item; nothing for a separator, a submenu or an item
// that is no command.
const WindowCommand* command_at(HMENU menu, int position) {
    const UINT id = GetMenuItemID(menu, position);
    if (id == static_cast<UINT>(-1))
        return nullptr;
    return find_command(id);
}

} // namespace

bool run_window_command(UINT id, RegistryServiceEditor& editor) {
    const WindowCommand* command = find_command(id);
    if (!command)
        return false;
    run(*command, editor);
    return true;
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

void update_menu_items(HMENU menu, const WindowFacts& facts) {
    for (int position = 0; position < GetMenuItemCount(menu); ++position) {
        const WindowCommand* command = command_at(menu, position);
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
        if (const WindowCommand* command = command_at(menu, position))
            ticks_start = ticks_start || ticks_selection_start(command->action);
    update_menu_items(menu, window_facts(editor, ticks_start));
}

namespace {

// Whether an item is greyed as it is put into its menu (empty: none is).
using GreyedItem = std::function<bool(const MenuItem&)>;

// A menu being filled; destroyed unless it was handed on.
class MenuUnderConstruction {
  public:
    MenuUnderConstruction(HMENU menu, const wchar_t* failure) : menu_(menu), failure_(failure) {
        if (!menu_)
            fail();
    }
    HMENU release() noexcept { return menu_.release(); }

    void fill(const MenuLayout& layout, const GreyedItem& greyed) {
        for (const MenuItem& item : layout.items)
            append(item, greyed);
    }
    // A submenu of this layout, its items greyed as asked, put at the end.
    void append_submenu(const MenuLayout& layout, const std::wstring& title, bool greyed_itself,
                        const GreyedItem& greyed) {
        MenuUnderConstruction inner(CreatePopupMenu(), failure_);
        inner.fill(layout, greyed);
        check(AppendMenuW(menu_.get(), MF_POPUP | (greyed_itself ? MF_GRAYED : MF_ENABLED),
                          reinterpret_cast<UINT_PTR>(inner.menu_.get()), title.c_str()));
        inner.release(); // this menu owns it now
    }

  private:
    void append(const MenuItem& item, const GreyedItem& greyed) {
        const bool greyed_now = greyed && greyed(item);
        const UINT state = greyed_now ? MF_GRAYED : MF_ENABLED;
        switch (item.kind) {
        case MenuItemKind::separator:
            check(AppendMenuW(menu_.get(), MF_SEPARATOR, 0, nullptr));
            return;
        case MenuItemKind::submenu:
            append_submenu(*item.submenu, item_text(item), greyed_now, greyed);
            return;
        case MenuItemKind::command:
            check(
                AppendMenuW(menu_.get(), MF_STRING | state, item.command, item_text(item).c_str()));
            return;
        case MenuItemKind::choice:
            check(
                AppendMenuW(menu_.get(), MF_STRING | state, item.command, item_text(item).c_str()));
            show_tick_as_dot(item.command);
            return;
        }
    }
    // Microsoft Learn, "MENUITEMINFOW structure": MFT_RADIOCHECK draws the
    // item's tick as a dot.
    void show_tick_as_dot(UINT id) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE;
        info.fType = MFT_STRING | MFT_RADIOCHECK;
        check(SetMenuItemInfoW(menu_.get(), id, FALSE, &info));
    }
    void check(BOOL done) const {
        if (!done)
            fail();
    }
    [[noreturn]] void fail() const {
        if (failure_)
            throw_system_error(static_cast<LONG>(GetLastError()), failure_);
        throw_system_error(static_cast<LONG>(GetLastError()));
    }

    unique_menu menu_;
    const wchar_t* failure_; // the context of a failure; nothing: the system's message alone
};

} // namespace

HMENU create_menu_bar(std::span<const MenuLayout> menus, const GreyedAtStart& greyed) {
    MenuUnderConstruction bar(CreateMenu(), L"Could not create the menus");
    const GreyedItem greyed_item = [&greyed](const MenuItem& item) {
        return greyed && item.kind == MenuItemKind::command && greyed(item.command);
    };
    for (const MenuLayout& menu : menus)
        bar.append_submenu(menu, std::wstring(menu.title), false, greyed_item);
    return bar.release();
}

HMENU create_main_menu_bar(bool can_open_backups_folder) {
    return create_menu_bar(menu_bar_layout(), [can_open_backups_folder](CommandId id) {
        return id == IDM_BACKUPS_OPEN_FOLDER && !can_open_backups_folder;
    });
}

// Items are greyed and ticked when the menu opens (WM_INITMENUPOPUP); a
// submenu as a whole only here.
HMENU create_popup_menu(const MenuLayout& layout, const WindowFacts& facts) {
    MenuUnderConstruction menu(CreatePopupMenu(), nullptr);
    menu.fill(layout, [&facts](const MenuItem& item) {
        return item.submenu_rule && !availability(*item.submenu_rule, facts).enabled;
    });
    return menu.release();
}
