// Handles what the main window asks of the shell and the person: the system's own answers.
#include "window/editor_hooks.h"

#include "dialogs/backups_folder.h"
#include "system/shown_desktop.h"
#include "system/window_settings_store.h"

EditorHooks EditorHooks::system() {
    EditorHooks hooks;
    hooks.settings_key = WINDOW_SETTINGS_KEY;
    hooks.shell_runas = [](const std::wstring& program_path) {
        return shell_execute_runas(program_path);
    };
    hooks.open_url = [](const std::wstring& url) { open_in_default_browser(url); };
    hooks.open_backups_folder = [](HWND owner) { ::open_backups_folder(owner); };
    hooks.line_after_backup = backups_place_line_once(shell_desktop_folder);
    hooks.show_file_in_folder = [](HWND owner, const std::wstring& file) {
        ::show_file_in_folder(owner, file);
    };
    hooks.status_refresh_period = std::chrono::milliseconds(1500);
    return hooks;
}
