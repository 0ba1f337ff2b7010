// What the main window asks of the world outside it: the administrator check,
// the service scan, the elevated relaunch and the browser. The program uses the
// real ones; tests pass their own so that every path can be driven.
#pragma once

#include "dialogs/admin_relaunch.h"
#include "dialogs/help_menu.h"
#include "system/child_process.h"
#include "system/service_scan.h"
#include "system/service_snapshot.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "text/registry_name.h"

// True when the shell says the process runs with administrator rights; any
// failure of the check counts as no.
bool is_admin();

// The SCM's state of every service it knows (see query_all_service_states).
using ServiceStates = std::function<RegistryNameMap<unsigned long>()>;

struct EditorHooks {
    std::function<bool()> is_admin;
    // The plain scan, when set (tests pass their own), runs every search as it is.
    ServiceScan scan;
    // Otherwise searches run this one with the snapshot of the previous scan,
    // and one scan warms the snapshot when the window opens.
    SnapshotServiceScan snapshot_scan;
    // The Status column's source, asked once per search; empty: no states.
    ServiceStates service_states;
    ShellRunas shell_runas;
    UrlOpener open_url;
    // The usable part of the screen the window is on; empty: the monitor's
    // work area. Tests pass small screens.
    std::function<RECT(HWND window)> work_area;
    // Opens the backup folder in the shell; empty: the menu item is greyed.
    std::function<void(HWND owner)> open_backups_folder;
    // Asks for a .reg file to restore, starting in folder; nothing when the
    // user cancels. Empty: the system's open dialog.
    std::function<std::optional<std::wstring>(HWND owner, const std::wstring& folder)>
        choose_restore_file;
    // Opens Explorer with the file selected; empty: the History's "Open
    // folder" is greyed.
    std::function<void(HWND owner, const std::wstring& file)> show_file_in_folder;
    // Asks for a start-type file to compare with, starting in folder; nothing
    // when the user cancels. Empty: the system's open dialog.
    std::function<std::optional<std::wstring>(HWND owner, const std::wstring& folder)>
        choose_start_type_file;
    // Imports a .reg file within limits; empty: the system's reg tool. Tests
    // pass one that leaves the registry as it was.
    std::function<void(const std::wstring& file, const ProcessLimits& limits)> import_reg_file;
    // Delay between opening the window and the administrator prompt.
    std::chrono::milliseconds startup_prompt_delay{300};
    // How long the reg tool may run; tests shorten it.
    std::chrono::milliseconds reg_tool_time_limit{REG_TOOL_TIME_LIMIT};

    static EditorHooks system();
};
