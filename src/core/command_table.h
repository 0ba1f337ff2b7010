// The window's commands, each once: its id, its label with the access key,
// the key chord that runs it and the availability rule that greys and ticks
// it; and the menus, which list commands by id. The menu bar, the table's
// context menu, the items' accelerator texts and the keyboard shortcuts all
// come from here, so a label and its key cannot disagree.
//
// A new command: an id below, a row in the table (command_table.cpp) with its
// Action, the Action's rule (core/command_availability.cpp), a place in a
// menu, and what it runs in the window (window/commands.cpp).
#pragma once

#include "core/command_availability.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

// The ids the menus and keys send with WM_COMMAND. They stay clear of the
// main window's control ids (window/control_ids.h) and of IDOK and IDCANCEL.
enum CommandId : unsigned {
    // Help
    IDM_HELP_VISIT_WEBSITE = 40001,
    IDM_HELP_USER_MANUAL,
    IDM_HELP_DONATE,
    IDM_HELP_ABOUT,
    // Backups
    IDM_BACKUPS_UNDO,
    IDM_BACKUPS_RESTORE,
    IDM_BACKUPS_OPEN_FOLDER,
    IDM_BACKUPS_SAVE_START_TYPES,
    IDM_BACKUPS_HISTORY,
    IDM_BACKUPS_COMPARE_START_TYPES,
    // File
    IDM_FILE_EXPORT_CSV,
    IDM_FILE_CONNECT_ANOTHER,
    IDM_FILE_CONNECT_THIS,
    IDM_FILE_EXPORT_POLICY_TEMPLATE,
    IDM_FILE_EXIT,
    // Edit
    IDM_EDIT_COPY,
    IDM_EDIT_SELECT_ALL,
    IDM_EDIT_FIND,
    IDM_EDIT_COPY_CURRENT_VALUE,
    // View
    IDM_VIEW_REFRESH,
    IDM_VIEW_SORT_BY_KEY,
    IDM_VIEW_SORT_BY_DISPLAY,
    IDM_VIEW_SORT_BY_START,
    IDM_VIEW_SORT_BY_IMAGE,
    IDM_VIEW_SORT_BY_STATUS,
    IDM_VIEW_SORT_REVERSE,
    IDM_VIEW_SHOW_ALL,
    IDM_VIEW_SHOW_AUTOMATIC,
    IDM_VIEW_SHOW_MANUAL,
    IDM_VIEW_SHOW_DISABLED,
    IDM_VIEW_SHOW_BOOT_AND_SYSTEM,
    IDM_VIEW_SHOW_RUNNING,
    IDM_VIEW_SHOW_STOPPED,
    IDM_VIEW_SHOW_SERVICES,
    IDM_VIEW_SHOW_DRIVERS,
    IDM_VIEW_SHOW_BOTH_KINDS,
    IDM_VIEW_WINDOWS_NAMES,
    IDM_VIEW_COLUMN_DESCRIPTION,
    IDM_VIEW_COLUMN_LOG_ON_AS,
    IDM_VIEW_COLUMN_TYPE,
    IDM_VIEW_COLUMN_STARTUP_TYPE,
    IDM_VIEW_COLUMN_IN_EFFECT,
    IDM_VIEW_COLUMN_PROCESS_ID,
    // The table's context menu
    IDM_TABLE_COPY_KEY_NAME,
    IDM_TABLE_COPY_REGISTRY_PATH,
    IDM_TABLE_READ,
    IDM_TABLE_SET_DISABLED,
    IDM_TABLE_SET_MANUAL,
    IDM_TABLE_SET_AUTOMATIC,
    IDM_TABLE_SET_DELAYED_AUTOMATIC,
    IDM_TABLE_START_SERVICES,
    IDM_TABLE_STOP_SERVICES,
    IDM_TABLE_RESTART_SERVICES,
    IDM_TABLE_PROPERTIES,
};

// Windows' virtual-key codes of the keys the commands use (Microsoft Learn,
// "Virtual-Key Codes"); a letter key's code is its capital letter.
namespace virtual_key {
inline constexpr unsigned enter = 0x0D;
inline constexpr unsigned f1 = 0x70;
inline constexpr unsigned f5 = 0x74;
} // namespace virtual_key

// Where a key counts.
enum class KeyScope {
    window,             // wherever the focus is in the window
    table,              // only while the table has the focus
    outside_text_fields // not in an edit field, where the key edits text
};

struct KeyChord {
    unsigned key = 0; // a virtual-key code
    bool control = false;
    bool shift = false;
    bool alt = false;
    KeyScope scope = KeyScope::window;
    // Whether the menu item spells the chord out after its label.
    bool shown_in_menu = true;
};

// "Ctrl+C", "Alt+Enter", "F5": the chord as Windows' menus write it.
std::wstring chord_text(const KeyChord& chord);

struct WindowCommand {
    CommandId id;
    Action action;           // its availability rule: core/command_availability
    std::wstring_view label; // with its access key ('&'), without the chord
    std::optional<KeyChord> key;
};

std::span<const WindowCommand> command_table();
// Nothing for ids that are not commands (a button, a dialog key).
const WindowCommand* find_command(unsigned id);

// The command whose key this is, given where the focus is; nothing otherwise.
const WindowCommand* command_for_key(unsigned key, bool control, bool shift, bool alt,
                                     bool in_table, bool in_text_field);

struct MenuLayout;

enum class MenuItemKind {
    command,
    choice, // a command of a group of which one is chosen: its tick shows as a dot
    separator,
    submenu,
};

struct MenuItem {
    MenuItemKind kind = MenuItemKind::separator;
    CommandId command{}; // command, choice
    // A submenu's title; for a command, another access key than the table's
    // where this menu's letters need it (empty: the table's label).
    std::wstring_view label;
    const MenuLayout* submenu = nullptr;
    // A submenu greyed as a whole by this rule; nothing: never greyed.
    std::optional<Action> submenu_rule;
};

struct MenuLayout {
    std::wstring_view title; // with its access key
    std::span<const MenuItem> items;
};

// File, Edit, View, Backups, Help, in the bar's order.
std::span<const MenuLayout> menu_bar_layout();
const MenuLayout& help_menu_layout();
// The service table's context menu.
const MenuLayout& table_menu_layout();

// What the item shows: its label, then a tab and its chord where it has one
// to show. Nothing for a separator; a submenu's title.
std::wstring item_text(const MenuItem& item);
