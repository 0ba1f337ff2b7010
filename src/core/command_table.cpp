/*
 * Keeps the window's commands in one constant table, with id, action, text and key, and lays out
 * the menu bar and the table's menu from items that name those commands by id. command_for_key
 * matches a key press against the table, and item_text takes the shown key from the same row, so
 * the menu cannot promise a key other than the one that works. Items are defined first, then the
 * layouts that refer to them, then the menus that hold those layouts. All of it is constant data
 * of static lifetime, so the pointers, spans and references handed out stay valid while the
 * program runs.
 */
#include "core/command_table.h"

#include <array>

namespace {

// Modifiers not set by one of the helpers below keep KeyChord's defaults.
constexpr KeyChord key(unsigned code, KeyScope scope = KeyScope::window) {
    KeyChord chord;
    chord.key = code;
    chord.scope = scope;
    return chord;
}
constexpr KeyChord alt_key(unsigned code, KeyScope scope) {
    KeyChord chord = key(code, scope);
    chord.alt = true;
    return chord;
}
// A letter is given as its capital, 'C' for Ctrl+C, because Windows' virtual-key codes for letters
// are those of the capitals. A small 'c' would be the code of another key.
constexpr KeyChord control_key(unsigned code, KeyScope scope = KeyScope::window) {
    KeyChord chord = key(code, scope);
    chord.control = true;
    return chord;
}
// The key goes on working, since command_for_key does not look at this flag; only item_text leaves
// the chord out.
constexpr KeyChord not_shown_in_menu(KeyChord chord) {
    chord.shown_in_menu = false;
    return chord;
}

// An empty optional: command_for_key passes over such a row, and item_text adds no key to its
// text.
constexpr std::optional<KeyChord> NO_KEY;

// In the order of the menus.
constexpr std::array COMMANDS = {
    WindowCommand{IDM_FILE_CONNECT_ANOTHER, Action::connect_another,
                  L"&Connect to another computer\u2026", NO_KEY},
    WindowCommand{IDM_FILE_CONNECT_THIS, Action::connect_this, L"Connect to &this computer",
                  NO_KEY},
    WindowCommand{IDM_FILE_EXPORT_CSV, Action::export_csv, L"&Export to CSV\u2026", NO_KEY},
    WindowCommand{IDM_FILE_EXPORT_POLICY_TEMPLATE, Action::export_policy_template,
                  L"Export as &Group Policy template\u2026", NO_KEY},
    WindowCommand{IDM_FILE_EXIT, Action::exit, L"E&xit", NO_KEY},
    WindowCommand{IDM_EDIT_COPY, Action::copy_rows, L"&Copy", control_key('C', KeyScope::table)},
    WindowCommand{IDM_EDIT_SELECT_ALL, Action::select_all, L"Select &all",
                  control_key('A', KeyScope::table)},
    WindowCommand{IDM_EDIT_FIND, Action::find, L"&Find", control_key('F')},
    WindowCommand{IDM_EDIT_COPY_CURRENT_VALUE, Action::copy_current_value, L"Copy current &value",
                  NO_KEY},
    WindowCommand{IDM_VIEW_REFRESH, Action::refresh, L"&Refresh", key(virtual_key::f5)},
    WindowCommand{IDM_VIEW_SORT_BY_KEY, Action::sort_by_key, L"Registry &Key", NO_KEY},
    WindowCommand{IDM_VIEW_SORT_BY_DISPLAY, Action::sort_by_display, L"&Display Name", NO_KEY},
    WindowCommand{IDM_VIEW_SORT_BY_START, Action::sort_by_start, L"Current &Start", NO_KEY},
    WindowCommand{IDM_VIEW_SORT_BY_IMAGE, Action::sort_by_image, L"&ImagePath", NO_KEY},
    WindowCommand{IDM_VIEW_SORT_BY_STATUS, Action::sort_by_status, L"S&tatus", NO_KEY},
    WindowCommand{IDM_VIEW_SORT_REVERSE, Action::sort_reverse, L"&Reverse order", NO_KEY},
    WindowCommand{IDM_VIEW_SHOW_ALL, Action::show_all, L"&All", NO_KEY},
    WindowCommand{IDM_VIEW_SHOW_AUTOMATIC, Action::show_automatic, L"A&utomatic", NO_KEY},
    WindowCommand{IDM_VIEW_SHOW_MANUAL, Action::show_manual, L"&Manual", NO_KEY},
    WindowCommand{IDM_VIEW_SHOW_DISABLED, Action::show_disabled, L"&Disabled", NO_KEY},
    WindowCommand{IDM_VIEW_SHOW_BOOT_AND_SYSTEM, Action::show_boot_and_system, L"&Boot and system",
                  NO_KEY},
    WindowCommand{IDM_VIEW_SHOW_RUNNING, Action::show_running, L"&Running", NO_KEY},
    WindowCommand{IDM_VIEW_SHOW_STOPPED, Action::show_stopped, L"S&topped", NO_KEY},
    WindowCommand{IDM_VIEW_SHOW_SERVICES, Action::show_services, L"&Services", NO_KEY},
    WindowCommand{IDM_VIEW_SHOW_DRIVERS, Action::show_drivers, L"Dri&vers", NO_KEY},
    WindowCommand{IDM_VIEW_SHOW_BOTH_KINDS, Action::show_both_kinds, L"Services a&nd drivers",
                  NO_KEY},
    WindowCommand{IDM_VIEW_WINDOWS_NAMES, Action::windows_names, L"&Windows' names", NO_KEY},
    WindowCommand{IDM_VIEW_COLUMN_DESCRIPTION, Action::column_description, L"&Description", NO_KEY},
    WindowCommand{IDM_VIEW_COLUMN_LOG_ON_AS, Action::column_log_on_as, L"&Log On As", NO_KEY},
    WindowCommand{IDM_VIEW_COLUMN_TYPE, Action::column_type, L"&Type", NO_KEY},
    WindowCommand{IDM_VIEW_COLUMN_STARTUP_TYPE, Action::column_startup_type, L"&Startup Type",
                  NO_KEY},
    WindowCommand{IDM_VIEW_COLUMN_IN_EFFECT, Action::column_in_effect, L"&In Effect", NO_KEY},
    WindowCommand{IDM_VIEW_COLUMN_PROCESS_ID, Action::column_process_id, L"&Process ID", NO_KEY},
    WindowCommand{IDM_BACKUPS_UNDO, Action::undo, L"&Undo last change",
                  control_key('Z', KeyScope::outside_text_fields)},
    WindowCommand{IDM_BACKUPS_RESTORE, Action::restore, L"&Restore from backup\u2026", NO_KEY},
    WindowCommand{IDM_BACKUPS_OPEN_FOLDER, Action::open_backups_folder, L"&Open backups folder",
                  NO_KEY},
    WindowCommand{IDM_BACKUPS_SAVE_START_TYPES, Action::save_start_types,
                  L"&Save start types of all services\u2026", NO_KEY},
    WindowCommand{IDM_BACKUPS_HISTORY, Action::history, L"&History\u2026", NO_KEY},
    WindowCommand{IDM_BACKUPS_COMPARE_START_TYPES, Action::compare_start_types,
                  L"&Compare with start types\u2026", NO_KEY},
    WindowCommand{IDM_HELP_VISIT_WEBSITE, Action::visit_website, L"&Visit Website", NO_KEY},
    // F1 is help throughout Windows: the item does not spell it out.
    WindowCommand{IDM_HELP_USER_MANUAL, Action::user_manual, L"User &Manual",
                  not_shown_in_menu(key(virtual_key::f1))},
    WindowCommand{IDM_HELP_DONATE, Action::donate, L"&Donate", NO_KEY},
    WindowCommand{IDM_HELP_ABOUT, Action::about, L"&About\u2026", NO_KEY},
    WindowCommand{IDM_TABLE_COPY_KEY_NAME, Action::copy_key_names, L"Copy &key name", NO_KEY},
    WindowCommand{IDM_TABLE_COPY_REGISTRY_PATH, Action::copy_registry_paths, L"Copy registry &path",
                  NO_KEY},
    WindowCommand{IDM_TABLE_READ, Action::read_row, L"&Read", NO_KEY},
    WindowCommand{IDM_TABLE_SET_DISABLED, Action::set_disabled, L"&Disabled", NO_KEY},
    WindowCommand{IDM_TABLE_SET_MANUAL, Action::set_manual, L"&Manual", NO_KEY},
    WindowCommand{IDM_TABLE_SET_AUTOMATIC, Action::set_automatic, L"&Automatic", NO_KEY},
    WindowCommand{IDM_TABLE_SET_DELAYED_AUTOMATIC, Action::set_delayed_automatic,
                  L"Automatic (D&elayed Start)", NO_KEY},
    WindowCommand{IDM_TABLE_START_SERVICES, Action::start_services, L"&Start", NO_KEY},
    WindowCommand{IDM_TABLE_STOP_SERVICES, Action::stop_services, L"St&op", NO_KEY},
    WindowCommand{IDM_TABLE_RESTART_SERVICES, Action::restart_services, L"Rest&art", NO_KEY},
    // Alt+Enter opens an item's properties throughout Windows. "P" is Copy
    // registry path's in the table's menu; "i" is free there.
    WindowCommand{IDM_TABLE_PROPERTIES, Action::properties, L"Propert&ies\u2026",
                  alt_key(virtual_key::enter, KeyScope::table)},
};

// A label given here replaces the command's own text in this one menu, for instance when its
// access letter is already taken there; an empty label means the command's text. The id is not
// checked against COMMANDS: item_text would show an unknown one with this label alone.
constexpr MenuItem item(CommandId id, std::wstring_view label = {}) {
    MenuItem item;
    item.kind = MenuItemKind::command;
    item.command = id;
    item.label = label;
    return item;
}
// Differs from item in the kind alone, and item_text words both kinds alike.
constexpr MenuItem choice(CommandId id) {
    MenuItem choice = item(id);
    choice.kind = MenuItemKind::choice;
    return choice;
}
// Relies on a default MenuItem being a separator.
constexpr MenuItem SEPARATOR{};
// Keeps the address of menu and no copy, so the layout has to be a constant of static lifetime
// like those below. The rule names the action that stands for the submenu as a whole; Set start
// type has one, through which it depends on a selection, while the submenus of View have none.
constexpr MenuItem submenu(const MenuLayout& menu, std::optional<Action> rule = std::nullopt) {
    MenuItem item;
    item.kind = MenuItemKind::submenu;
    item.submenu = &menu;
    item.submenu_rule = rule;
    return item;
}

// Type and length are deduced from the entries, so an item can be added without a count to keep in
// step. Each entry has to be a MenuItem.
constexpr std::array FILE_ITEMS = {
    item(IDM_FILE_CONNECT_ANOTHER),
    item(IDM_FILE_CONNECT_THIS),
    SEPARATOR,
    item(IDM_FILE_EXPORT_CSV),
    item(IDM_FILE_EXPORT_POLICY_TEMPLATE),
    SEPARATOR,
    item(IDM_FILE_EXIT),
};
constexpr std::array EDIT_ITEMS = {
    item(IDM_EDIT_COPY), item(IDM_EDIT_SELECT_ALL),         item(IDM_EDIT_FIND),
    SEPARATOR,           item(IDM_EDIT_COPY_CURRENT_VALUE),
};
// The access letters within one menu should differ; here they are K, D, S, I, T and R, which is
// why Status uses its first "t".
constexpr std::array SORT_BY_ITEMS = {
    item(IDM_VIEW_SORT_BY_KEY),   item(IDM_VIEW_SORT_BY_DISPLAY), item(IDM_VIEW_SORT_BY_START),
    item(IDM_VIEW_SORT_BY_IMAGE), item(IDM_VIEW_SORT_BY_STATUS),  SEPARATOR,
    item(IDM_VIEW_SORT_REVERSE),
};
// The first seven items tick by start type and state and the last three by kind, so one of each
// group can be ticked at once, as All and Services and drivers are for a default filter. Automatic
// uses U and Stopped T because A and S belong to All and Services.
constexpr std::array SHOW_ITEMS = {
    choice(IDM_VIEW_SHOW_ALL),
    SEPARATOR,
    choice(IDM_VIEW_SHOW_AUTOMATIC),
    choice(IDM_VIEW_SHOW_MANUAL),
    choice(IDM_VIEW_SHOW_DISABLED),
    choice(IDM_VIEW_SHOW_BOOT_AND_SYSTEM),
    SEPARATOR,
    choice(IDM_VIEW_SHOW_RUNNING),
    choice(IDM_VIEW_SHOW_STOPPED),
    SEPARATOR,
    choice(IDM_VIEW_SHOW_SERVICES),
    choice(IDM_VIEW_SHOW_DRIVERS),
    choice(IDM_VIEW_SHOW_BOTH_KINDS),
};
// The same order as ADDED_COLUMN_HEADINGS, so the menu lists the columns as the table shows them.
constexpr std::array COLUMNS_ITEMS = {
    item(IDM_VIEW_COLUMN_DESCRIPTION), item(IDM_VIEW_COLUMN_LOG_ON_AS),
    item(IDM_VIEW_COLUMN_TYPE),        item(IDM_VIEW_COLUMN_STARTUP_TYPE),
    item(IDM_VIEW_COLUMN_IN_EFFECT),   item(IDM_VIEW_COLUMN_PROCESS_ID),
};
// These three layouts have to come before VIEW_ITEMS, which takes their addresses.
constexpr MenuLayout SORT_BY_MENU{L"&Sort by", SORT_BY_ITEMS};
constexpr MenuLayout SHOW_MENU{L"S&how", SHOW_ITEMS};
constexpr MenuLayout COLUMNS_MENU{L"&Columns", COLUMNS_ITEMS};
constexpr std::array VIEW_ITEMS = {
    item(IDM_VIEW_REFRESH),       submenu(SORT_BY_MENU), submenu(SHOW_MENU),
    item(IDM_VIEW_WINDOWS_NAMES), submenu(COLUMNS_MENU),
};
constexpr std::array BACKUPS_ITEMS = {
    item(IDM_BACKUPS_UNDO),
    item(IDM_BACKUPS_RESTORE),
    item(IDM_BACKUPS_OPEN_FOLDER),
    SEPARATOR,
    item(IDM_BACKUPS_SAVE_START_TYPES),
    item(IDM_BACKUPS_HISTORY),
    item(IDM_BACKUPS_COMPARE_START_TYPES),
};
constexpr std::array HELP_ITEMS = {
    item(IDM_HELP_VISIT_WEBSITE), item(IDM_HELP_USER_MANUAL), item(IDM_HELP_DONATE), SEPARATOR,
    item(IDM_HELP_ABOUT),
};
// Has a name of its own, unlike the other menus of the bar, so that help_menu_layout can return a
// reference to it. MENU_BAR holds a copy, so the two have different addresses.
constexpr MenuLayout HELP_MENU{L"&Help", HELP_ITEMS};
constexpr std::array MENU_BAR = {
    MenuLayout{L"&File", FILE_ITEMS},
    MenuLayout{L"&Edit", EDIT_ITEMS},
    MenuLayout{L"&View", VIEW_ITEMS},
    MenuLayout{L"&Backups", BACKUPS_ITEMS},
    HELP_MENU,
};

// The delayed choice uses E, as A and D are taken by Automatic and Disabled.
constexpr std::array START_TYPE_ITEMS = {
    choice(IDM_TABLE_SET_DISABLED),
    choice(IDM_TABLE_SET_MANUAL),
    choice(IDM_TABLE_SET_AUTOMATIC),
    choice(IDM_TABLE_SET_DELAYED_AUTOMATIC),
};
// Several rows go through the batch change: one warning, one confirmation.
constexpr MenuLayout START_TYPE_MENU{L"Set start &type", START_TYPE_ITEMS};
// The access letters here are C, K, P, R, T, S, O, A, I, B, E and G, all different. A new item
// needs another letter: with a letter used twice, Windows moves between the two items instead of
// running one. Items with an id from the Edit, File or Backups menu are the same commands, so
// their actions and availability are shared.
constexpr std::array TABLE_ITEMS = {
    item(IDM_EDIT_COPY),
    item(IDM_TABLE_COPY_KEY_NAME),
    item(IDM_TABLE_COPY_REGISTRY_PATH),
    SEPARATOR,
    item(IDM_TABLE_READ),
    submenu(START_TYPE_MENU, Action::set_start_type),
    SEPARATOR,
    item(IDM_TABLE_START_SERVICES),
    item(IDM_TABLE_STOP_SERVICES),
    item(IDM_TABLE_RESTART_SERVICES),
    SEPARATOR,
    item(IDM_TABLE_PROPERTIES),
    SEPARATOR,
    // "O" is Stop's in this menu.
    item(IDM_BACKUPS_OPEN_FOLDER, L"Open &backups folder"),
    item(IDM_FILE_EXPORT_CSV),
    item(IDM_FILE_EXPORT_POLICY_TEMPLATE),
};
// Without a title, since no item refers to this layout as its submenu.
constexpr MenuLayout TABLE_MENU{L"", TABLE_ITEMS};

bool in_scope(const KeyChord& chord, bool in_table, bool in_text_field) {
    switch (chord.scope) {
    case KeyScope::window:
        return true;
    // Ctrl+C and Ctrl+A match no command outside the table, so a text field can keep them for its
    // own text.
    case KeyScope::table:
        return in_table;
    // Wider than the table's scope: Ctrl+Z undoes the last change wherever the focus is, except in
    // a text field, where it means the field's own undo.
    case KeyScope::outside_text_fields:
        return !in_text_field;
    }
    return true;
}

// Windows numbers its 24 function keys in a row, so the distance from f1 gives the name: f1 + 4 is
// "F5". Any other code is taken as its character, which is right for letters and digits. A key
// such as Delete, whose code is no character of that name, needs a case of its own before the last
// line.
std::wstring key_name(unsigned code) {
    if (code == virtual_key::enter)
        return L"Enter";
    if (code >= virtual_key::f1 && code < virtual_key::f1 + 24)
        return L"F" + std::to_wstring(code - virtual_key::f1 + 1);
    return std::wstring(1, static_cast<wchar_t>(code));
}

} // namespace

// Modifiers come in a fixed order, Ctrl, Shift, Alt, so a chord with two of them always reads the
// same way; the table's own give texts such as "Ctrl+F" and "Alt+Enter".
std::wstring chord_text(const KeyChord& chord) {
    std::wstring text;
    if (chord.control)
        text += L"Ctrl+";
    if (chord.shift)
        text += L"Shift+";
    if (chord.alt)
        text += L"Alt+";
    return text + key_name(chord.key);
}

std::span<const WindowCommand> command_table() {
    return COMMANDS;
}

// The first row with the id wins, so each id should occur once in COMMANDS. Null means that no
// command has it, and callers have to test for that, as item_text does.
const WindowCommand* find_command(unsigned id) {
    for (const WindowCommand& command : COMMANDS)
        if (command.id == id)
            return &command;
    return nullptr;
}

// Modifiers have to match exactly, those not held as well: Ctrl+Shift+C is not Ctrl+C and finds
// nothing. Ctrl+A finds select_all while in_table is true and gives null otherwise. Two rows may
// share a chord only if their scopes exclude each other, since the first row that fits is
// returned.
const WindowCommand* command_for_key(unsigned key, bool control, bool shift, bool alt,
                                     bool in_table, bool in_text_field) {
    for (const WindowCommand& command : COMMANDS) {
        if (!command.key)
            continue;
        const KeyChord& chord = *command.key;
        if (chord.key == key && chord.control == control && chord.shift == shift &&
            chord.alt == alt && in_scope(chord, in_table, in_text_field))
            return &command;
    }
    return nullptr;
}

std::span<const MenuLayout> menu_bar_layout() {
    return MENU_BAR;
}

const MenuLayout& help_menu_layout() {
    return HELP_MENU;
}

const MenuLayout& table_menu_layout() {
    return TABLE_MENU;
}

std::wstring item_text(const MenuItem& item) {
    switch (item.kind) {
    case MenuItemKind::separator:
        return {};
    case MenuItemKind::submenu:
        return std::wstring(item.submenu->title);
    case MenuItemKind::command:
    case MenuItemKind::choice:
        break;
    }
    // An id without a row in COMMANDS falls back to the item's own label, which may be empty.
    const WindowCommand* command = find_command(item.command);
    if (!command)
        return std::wstring(item.label);
    // The item's label goes before the command's, but the key is added in either case, as it
    // belongs to the command.
    std::wstring text(item.label.empty() ? command->label : item.label);
    // In a Windows menu the text after a tab stands in a column of its own at the right. Copy
    // becomes "&Copy", a tab and "Ctrl+C"; User Manual gets no tab, since its F1 is marked as not
    // shown.
    if (command->key && command->key->shown_in_menu)
        text += L"\t" + chord_text(*command->key);
    return text;
}
