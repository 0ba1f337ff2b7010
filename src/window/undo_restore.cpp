// Handles Backups > Undo last change and Restore from backup: undoing the last
// command of this run, and restoring a key from a backup file after a preview;
// the change runner does the rest.
#include "window/undo_restore.h"

#include "window/main_window.h"

#include "core/journal_account.h"
#include "system/backup_export.h"
#include "system/restore_reading.h"
#include "system/system_error.h"
#include "ui/file_dialogs.h"
#include "window/failure_text.h"

namespace {

constexpr wchar_t RESTORE_TITLE[] = L"Restore from backup";

std::optional<std::wstring> open_dialog_choice(HWND owner, const std::wstring& folder) {
    return choose_file_to_open(owner, {RESTORE_TITLE, L"Registry files (*.reg)\0*.reg\0", folder});
}

} // namespace

void undo_last_change(RegistryServiceEditor& editor) {
    ServiceWorkspace& workspace = editor.workspace();
    std::optional<ChangePlan> plan = workspace.changes()->undo_plan();
    // A session with no change of its own reaches the journal's last command
    // of this computer: one of an earlier run, or of one that was killed.
    if (!plan) {
        try {
            plan = journal_undo_plan(workspace.changes()->journal(), workspace.computer(),
                                     std::nullopt);
        } catch (...) {
            editor.log(L"The journal could not be read: " + current_failure_message());
        }
    }
    // With nothing to undo the runner says so.
    ChangePlan nothing;
    nothing.kind = ChangeKind::undo;
    editor.run_change(plan ? *plan : nothing);
}

// Refuses a file that is not one key; otherwise the runner previews, backs
// up, imports exactly the previewed values and checks that they took. The
// file is read and compared off the window's thread: the window paints and
// answers meanwhile, and a close asked for meanwhile ends the restore there.
namespace {

void restore_file(RegistryServiceEditor& editor, const std::wstring& file) {
    ServiceWorkspace& workspace = editor.workspace();
    editor.log(L"Reading " + file + L"...");
    RestoreReading reading;
    if (!workspace.changes()->run_before_command(
            [&] { reading = read_restore_file(file, workspace.computer()); }))
        return;
    if (!reading.refusal.empty()) {
        editor.show_error(RESTORE_TITLE, reading.refusal);
        return;
    }
    editor.run_change(reading.plan);
}

} // namespace

void restore_from_backup(RegistryServiceEditor& editor) {
    const HWND window = editor.window();
    // Another computer's backups are in a folder of its name.
    std::wstring folder = editor.workspace().computer().backups_folder_of(backup_folder());
    try {
        folder = ensure_backup_folder(folder);
    } catch (...) {
        // The dialog opens wherever the system puts it instead.
    }
    std::optional<std::wstring> file = editor.hooks().choose_restore_file
                                           ? editor.hooks().choose_restore_file(window, folder)
                                           : open_dialog_choice(window, folder);
    if (!file)
        return;
    try {
        restore_file(editor, *file);
    } catch (...) {
        std::wstring message = current_failure_message();
        editor.log(L"Restore failed: " + message);
        editor.show_error(L"Restore failed", message);
    }
}
