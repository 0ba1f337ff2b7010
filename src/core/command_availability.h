// Whether each of the window's commands can run now, and whether its menu
// item is ticked: one table of rules over plain facts that the window gathers
// once, so that the menu bar, the table's menu and the keys agree, and the
// rules are tested without a window.
#pragma once

#include "core/column_texts.h"
#include "core/service_filter.h"
#include "core/sort_keys.h"
#include "core/start_type_choice.h"

#include <cstddef>
#include <optional>

// The window's commands, one for each of its menu items.
enum class Action {
    export_csv,
    connect_another, // File: connect to another computer
    connect_this,    // File: back to this computer
    export_policy_template,
    exit,
    copy_rows,
    select_all,
    find,
    copy_current_value,
    refresh,
    sort_by_key,
    sort_by_display,
    sort_by_start,
    sort_by_image,
    sort_by_status,
    sort_reverse,
    show_all, // View > Show: which of the found services the table lists
    show_automatic,
    show_manual,
    show_disabled,
    show_boot_and_system,
    show_running,
    show_stopped,
    windows_names, // View > Windows' names, ticked when on
    show_services, // View > Show: services, drivers, or both kinds
    show_drivers,
    show_both_kinds,
    column_description, // View > Columns: each added column shown or not
    column_log_on_as,
    column_type,
    column_startup_type,
    column_in_effect,
    column_process_id,
    undo,
    restore,
    open_backups_folder,
    save_start_types,
    history,
    compare_start_types,
    visit_website,
    user_manual,
    donate,
    about,
    copy_key_names,
    copy_registry_paths,
    read_row,
    set_start_type, // the table menu's submenu of the four choices below
    set_disabled,
    set_manual,
    set_automatic,
    set_delayed_automatic,
    start_services,
    stop_services,
    restart_services,
    properties, // one service's properties: one row selected
};

// What the window shows and holds now.
struct WindowFacts {
    std::size_t rows = 0;     // listed
    std::size_t selected = 0; // of those, selected
    // The start type every selected row has; nothing when they differ, when
    // none is selected, or when it was not gathered (see ticks_selection_start).
    std::optional<StartChoice> selection_start;
    std::optional<ServiceColumn> sort_column; // nothing: the order found
    bool sort_reverse = false;
    ServiceFilter filter;       // which found services are listed
    bool windows_names = false; // the table shows Windows' names
    AddedColumns added_columns; // the columns View > Columns shows
    bool can_undo = false;
    bool has_current_value = false; // the value line shows something to copy
    bool can_open_backups_folder = false;
    bool can_connect = false;         // the program can reach other computers
    bool on_another_computer = false; // the window works on another computer now
};

struct Availability {
    bool enabled = true;
    std::optional<bool> checked; // nothing: the item carries no tick
    bool operator==(const Availability&) const = default;
};

Availability availability(Action action, const WindowFacts& facts);

// The filter a View > Show command chooses; nothing for every other action.
// A kind command (services, drivers, both) chooses only the kind.
std::optional<ServiceFilter> filter_chosen_by(Action action);

// The added column a View > Columns command shows or hides; nothing for
// every other action.
std::optional<ServiceColumn> column_toggled_by(Action action);

// The filter in force after a View > Show command: a kind command keeps the
// start type and state chosen before, any other Show command keeps the kind.
// Nothing for an action that is no Show command.
std::optional<ServiceFilter> filter_after(Action action, const ServiceFilter& now);

// Whether the action's tick follows the selection's start type. Finding that
// out reads each selected service's DelayedAutostart, so the window gathers it
// only for a menu that shows such an item.
bool ticks_selection_start(Action action);
