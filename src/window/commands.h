// The window's commands: one id per action, whether it can run now, and the
// key that runs it. The menu bar, the table's context menu and the shortcuts
// all send these ids to one dispatch, and every menu is greyed and ticked
// from the same table when it opens.
#pragma once

#include "core/command_availability.h"
#include "core/start_type_choice.h"

#include <windows.h>

#include <optional>
#include <span>

class RegistryServiceEditor;

enum CommandId : UINT {
    // File
    IDM_FILE_EXPORT_CSV = 43001,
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
    IDM_VIEW_WINDOWS_NAMES,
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
    // View > Show: the kind
    IDM_VIEW_SHOW_SERVICES,
    IDM_VIEW_SHOW_DRIVERS,
    IDM_VIEW_SHOW_BOTH_KINDS,
    // View > Columns
    IDM_VIEW_COLUMN_DESCRIPTION,
    IDM_VIEW_COLUMN_LOG_ON_AS,
    IDM_VIEW_COLUMN_TYPE,
    IDM_VIEW_COLUMN_STARTUP_TYPE,
    IDM_VIEW_COLUMN_IN_EFFECT,
    IDM_VIEW_COLUMN_PROCESS_ID,
};

// Where a key counts.
enum class KeyScope {
    window,             // wherever the focus is in the window
    table,              // only while the table has the focus
    outside_text_fields // not in an edit field, where the key edits text
};

struct KeyChord {
    UINT key = 0;
    bool control = false;
    bool shift = false;
    KeyScope scope = KeyScope::window;
    bool alt = false;
};

struct Command {
    UINT id;
    Action action; // whether it can run and is ticked: core/command_availability
    void (*run)(RegistryServiceEditor& editor);
    std::optional<KeyChord> key;
};

std::span<const Command> window_commands();
// Nothing for ids that are not commands (a button, a dialog key).
const Command* find_command(UINT id);
bool command_enabled(const Command& command, const RegistryServiceEditor& editor);

// The facts availability() decides from, gathered once. with_selection_start:
// also the selection's start type, which reads the registry (see
// ticks_selection_start).
WindowFacts window_facts(const RegistryServiceEditor& editor, bool with_selection_start);

// The command whose key this is, given where the focus is; nothing otherwise.
const Command* command_for_key(UINT key, bool control, bool shift, bool alt, bool in_table,
                               bool in_text_field);

// Greys, enables and ticks every item of a menu about to open that is a command.
void update_menu_items(HMENU menu, const WindowFacts& facts);
// The same, from the editor's facts now.
void update_menu_items(HMENU menu, const RegistryServiceEditor& editor);

// The menu bar: File, Edit, View, Backups, Help. Throws SystemError.
HMENU create_main_menu_bar(bool can_open_backups_folder);
