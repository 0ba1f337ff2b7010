// What the main window asks of the shell and the person, beside the computer:
// the elevated relaunch, the browser, the file choosers and the screen. The
// program uses the real ones; tests pass their own so that every path can be
// driven.
#pragma once

#include "core/connection_attempt.h"
#include "dialogs/admin_relaunch.h"
#include "dialogs/help_menu.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct EditorHooks {
    // File → "Connect to another computer…" (called off the window's thread);
    // empty: the item is greyed.
    ComputerConnector connect;
    ShellRunas shell_runas;
    UrlOpener open_url;
    // The usable part of the screen the window is on; empty: the monitor's
    // work area. Tests pass small screens.
    std::function<RECT(HWND window)> work_area;
    // Opens the backup folder in the shell; empty: the menu item is greyed.
    std::function<void(HWND owner)> open_backups_folder;
    // The log's line after a backup file is told (where the backups are, once
    // a session; see system/shown_desktop.h); empty: none.
    std::function<std::optional<std::wstring>(const std::wstring& file)> line_after_backup;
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
    // The key (a path such as HKCU\Software\...) that keeps the window's size,
    // place, column widths and sort between runs; empty: nothing is remembered.
    std::wstring settings_key;
    // How often the Status column is read again while the window is active;
    // zero: never (tests that do not look at it).
    std::chrono::milliseconds status_refresh_period{0};
    // Delay between opening the window and the administrator prompt.
    std::chrono::milliseconds startup_prompt_delay{300};
    static EditorHooks system();
};
