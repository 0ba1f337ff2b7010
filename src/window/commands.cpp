#include "window/commands.h"

#include "dialogs/help_menu.h"
#include "system/system_error.h"
#include "window/control_ids.h"
#include "window/main_window.h"
#include "window/start_type_commands.h"

#include <array>
#include <utility>

namespace {

using Editor = RegistryServiceEditor;

bool has_rows(const Editor& editor) {
    return !editor.tree().rows().empty();
}
bool has_selection(const Editor& editor) {
    return !editor.tree().selected_positions().empty();
}
bool has_current_value(const Editor& editor) {
    return !editor.current_value_line().text().empty();
}
bool is_sorted(const Editor& editor) {
    return editor.sort_column().has_value();
}

template <ServiceColumn column> void sort_by(Editor& editor) {
    editor.sort_by(column);
}
template <ServiceColumn column> bool sorted_by(const Editor& editor) {
    return editor.sort_column() == column;
}
template <UINT help_command> void open_help_link(Editor& editor) {
    editor.open_help_link(help_command);
}
template <StartChoice choice> void set_start(Editor& editor) {
    editor.set_start_type_of_selection(choice);
}
template <StartChoice choice> bool start_is(const Editor& editor) {
    return editor.selection_start_choice() == choice;
}

template <ServiceCommand command> void control_services(Editor& editor) {
    editor.control_selected_services(command);
}

constexpr KeyChord key(UINT code, KeyScope scope = KeyScope::window) {
    return KeyChord{code, false, false, scope};
}
constexpr KeyChord control_key(UINT code, KeyScope scope = KeyScope::window) {
    return KeyChord{code, true, false, scope};
}

const std::array COMMANDS = {
    Command{IDM_FILE_EXPORT_CSV, [](Editor& e) { e.export_listed_services_to_csv(); }, has_rows,
            nullptr, std::nullopt},
    Command{IDM_FILE_EXPORT_POLICY_TEMPLATE, [](Editor& e) { e.export_policy_template(); },
            has_rows, nullptr, std::nullopt},
    Command{IDM_FILE_EXIT, [](Editor& e) { PostMessageW(e.window(), WM_CLOSE, 0, 0); }, nullptr,
            nullptr, std::nullopt},
    Command{IDM_EDIT_COPY, [](Editor& e) { e.copy_selected_rows(); }, has_selection, nullptr,
            control_key('C', KeyScope::table)},
    Command{IDM_EDIT_SELECT_ALL, [](Editor& e) { e.tree().select_all(); }, has_rows, nullptr,
            control_key('A', KeyScope::table)},
    Command{IDM_EDIT_FIND, [](Editor& e) { e.focus_search_entry(); }, nullptr, nullptr,
            control_key('F')},
    Command{IDM_EDIT_COPY_CURRENT_VALUE, [](Editor& e) { e.copy_current_value(); },
            has_current_value, nullptr, std::nullopt},
    Command{IDM_VIEW_REFRESH, [](Editor& e) { e.repeat_last_search(); }, nullptr, nullptr,
            key(VK_F5)},
    Command{IDM_VIEW_SORT_BY_KEY, sort_by<ServiceColumn::key>, nullptr,
            sorted_by<ServiceColumn::key>, std::nullopt},
    Command{IDM_VIEW_SORT_BY_DISPLAY, sort_by<ServiceColumn::display>, nullptr,
            sorted_by<ServiceColumn::display>, std::nullopt},
    Command{IDM_VIEW_SORT_BY_START, sort_by<ServiceColumn::start>, nullptr,
            sorted_by<ServiceColumn::start>, std::nullopt},
    Command{IDM_VIEW_SORT_BY_IMAGE, sort_by<ServiceColumn::image>, nullptr,
            sorted_by<ServiceColumn::image>, std::nullopt},
    Command{IDM_VIEW_SORT_BY_STATUS, sort_by<ServiceColumn::status>, nullptr,
            sorted_by<ServiceColumn::status>, std::nullopt},
    Command{IDM_VIEW_SORT_REVERSE, [](Editor& e) { e.reverse_sort_order(); }, is_sorted,
            [](const Editor& e) { return e.sort_column().has_value() && e.sort_reverse(); },
            std::nullopt},
    Command{IDM_BACKUPS_UNDO, [](Editor& e) { e.undo_last_change(); },
            [](const Editor& e) { return e.can_undo(); }, nullptr,
            control_key('Z', KeyScope::outside_text_fields)},
    Command{IDM_BACKUPS_RESTORE, [](Editor& e) { e.restore_from_backup(); }, nullptr, nullptr,
            std::nullopt},
    Command{IDM_BACKUPS_OPEN_FOLDER, [](Editor& e) { e.open_backups_folder(); },
            [](const Editor& e) { return e.can_open_backups_folder(); }, nullptr, std::nullopt},
    Command{IDM_BACKUPS_SAVE_START_TYPES, [](Editor& e) { e.save_start_types(); }, nullptr,
            nullptr, std::nullopt},
    Command{IDM_BACKUPS_HISTORY, open_history, nullptr, nullptr, std::nullopt},
    Command{IDM_BACKUPS_COMPARE_START_TYPES, open_start_type_comparison, nullptr, nullptr,
            std::nullopt},
    Command{IDM_HELP_VISIT_WEBSITE, open_help_link<IDM_HELP_VISIT_WEBSITE>, nullptr, nullptr,
            std::nullopt},
    Command{IDM_HELP_USER_MANUAL, open_help_link<IDM_HELP_USER_MANUAL>, nullptr, nullptr,
            key(VK_F1)},
    Command{IDM_HELP_DONATE, open_help_link<IDM_HELP_DONATE>, nullptr, nullptr, std::nullopt},
    Command{IDM_HELP_ABOUT, [](Editor& e) { e.show_about(); }, nullptr, nullptr, std::nullopt},
    Command{IDM_TABLE_COPY_KEY_NAME, [](Editor& e) { e.copy_selected_key_names(); },
            has_selection, nullptr, std::nullopt},
    Command{IDM_TABLE_COPY_REGISTRY_PATH, [](Editor& e) { e.copy_selected_registry_paths(); },
            has_selection, nullptr, std::nullopt},
    Command{IDM_TABLE_READ, [](Editor& e) { e.read_topmost_selected_row(); }, has_selection,
            nullptr, std::nullopt},
    Command{IDM_TABLE_SET_DISABLED, set_start<StartChoice::disabled>, has_selection,
            start_is<StartChoice::disabled>, std::nullopt},
    Command{IDM_TABLE_SET_MANUAL, set_start<StartChoice::manual>, has_selection,
            start_is<StartChoice::manual>, std::nullopt},
    Command{IDM_TABLE_SET_AUTOMATIC, set_start<StartChoice::automatic>, has_selection,
            start_is<StartChoice::automatic>, std::nullopt},
    Command{IDM_TABLE_SET_DELAYED_AUTOMATIC, set_start<StartChoice::delayed_automatic>,
            has_selection, start_is<StartChoice::delayed_automatic>, std::nullopt},
    Command{IDM_TABLE_START_SERVICES, control_services<ServiceCommand::start>, has_selection,
            nullptr, std::nullopt},
    Command{IDM_TABLE_STOP_SERVICES, control_services<ServiceCommand::stop>, has_selection,
            nullptr, std::nullopt},
    Command{IDM_TABLE_RESTART_SERVICES, control_services<ServiceCommand::restart>, has_selection,
            nullptr, std::nullopt},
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

bool command_enabled(const Command& command, const RegistryServiceEditor& editor) {
    return !command.enabled || command.enabled(editor);
}

const Command* command_for_key(UINT key, bool control, bool shift, bool alt, bool in_table,
                               bool in_text_field) {
    if (alt)
        return nullptr;
    for (const Command& command : COMMANDS) {
        if (!command.key)
            continue;
        const KeyChord& chord = *command.key;
        if (chord.key == key && chord.control == control && chord.shift == shift &&
            in_text_field_scope(chord, in_table, in_text_field))
            return &command;
    }
    return nullptr;
}

void update_menu_items(HMENU menu, const RegistryServiceEditor& editor) {
    for (int position = 0; position < GetMenuItemCount(menu); ++position) {
        UINT id = GetMenuItemID(menu, position);
        if (id == static_cast<UINT>(-1))
            continue; // a separator or a submenu
        const Command* command = find_command(id);
        if (!command)
            continue;
        EnableMenuItem(menu, static_cast<UINT>(position),
                       MF_BYPOSITION | (command_enabled(*command, editor) ? MF_ENABLED : MF_GRAYED));
        if (command->checked)
            CheckMenuItem(menu, static_cast<UINT>(position),
                          MF_BYPOSITION | (command->checked(editor) ? MF_CHECKED : MF_UNCHECKED));
    }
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
    MenuUnderConstruction view(CreatePopupMenu());
    view.item(IDM_VIEW_REFRESH, L"&Refresh\tF5").submenu(sort_by_menu, L"&Sort by");
    view.insert_into(bar.get(), 0, L"&View");

    MenuUnderConstruction edit(CreatePopupMenu());
    edit.item(IDM_EDIT_COPY, L"&Copy\tCtrl+C")
        .item(IDM_EDIT_SELECT_ALL, L"Select &all\tCtrl+A")
        .item(IDM_EDIT_FIND, L"&Find\tCtrl+F")
        .separator()
        .item(IDM_EDIT_COPY_CURRENT_VALUE, L"Copy current &value");
    edit.insert_into(bar.get(), 0, L"&Edit");

    MenuUnderConstruction file(CreatePopupMenu());
    file.item(IDM_FILE_EXPORT_CSV, L"&Export to CSV\u2026")
        .item(IDM_FILE_EXPORT_POLICY_TEMPLATE, L"Export as &Group Policy template\u2026")
        .separator()
        .item(IDM_FILE_EXIT, L"E&xit");
    file.insert_into(bar.get(), 0, L"&File");
    return bar.release();
}
