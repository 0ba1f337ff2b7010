// Handles Backups → "History…" and "Compare with start types…" as the main window runs them.
#include "window/history_and_comparison.h"

#include "system/backup_export.h"
#include "window/main_window.h"
#include "window/start_type_windows.h"

namespace {

StartTypeWindowHooks window_hooks(RegistryServiceEditor& editor, std::wstring folder) {
    StartTypeWindowHooks hooks;
    hooks.computer = &editor.workspace().computer();
    hooks.folder = std::move(folder);
    hooks.run_plan = [&editor](const ChangePlan& plan) { return editor.run_change(plan); };
    hooks.show_in_folder = editor.hooks().show_file_in_folder;
    return hooks;
}

} // namespace

void open_history(RegistryServiceEditor& editor) {
    show_history_window(
        editor.window(),
        window_hooks(editor, editor.workspace().computer().backups_folder_of(backup_folder())));
}

void open_start_type_comparison(RegistryServiceEditor& editor) {
    std::wstring folder = editor.workspace().computer().backups_folder_of(backup_folder());
    try {
        folder = ensure_backup_folder(folder);
    } catch (...) {
        // The open dialog starts wherever the system puts it instead.
    }
    show_compare_window(editor.window(), window_hooks(editor, folder),
                        editor.hooks().choose_start_type_file);
}
