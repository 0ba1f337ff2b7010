// The Backups menu: undoing the last write of this run and restoring a key
// from a backup file, each after the administrator check, a confirmation and
// a verified backup of what is there now.
#include "window/main_window.h"

#include "registry/backup_export.h"
#include "registry/errors.h"
#include "registry/reg_file.h"
#include "registry/reg_import.h"
#include "registry/restore_compare.h"
#include "registry/system_error.h"
#include "window/busy_wait.h"
#include "window/control_ids.h"
#include "window/failure_text.h"

#include <commdlg.h>

namespace {

constexpr wchar_t RESTORE_TITLE[] = L"Restore from backup";
// Lines of a preview before the rest is counted only.
constexpr size_t PREVIEW_LINES = 12;

std::wstring value_label(std::wstring_view name) {
    return name.empty() ? std::wstring(L"(Default)") : std::wstring(name);
}

std::wstring held_text(const std::optional<RawValue>& value) {
    return value ? raw_value_text(*value, 40) : std::wstring(L"(no value)");
}

std::wstring joined_names(const std::vector<std::wstring>& names) {
    std::wstring text;
    for (const std::wstring& name : names)
        text += (text.empty() ? L"" : L", ") + value_label(name);
    return text;
}

std::wstring preview_text(const std::wstring& key, const std::wstring& file,
                          const RestorePreview& preview) {
    std::wstring text = L"This will import:\n" + file + L"\n\ninto the key:\n" + key + L"\n\n";
    if (preview.differences.empty())
        text += L"Every value in the file already holds its data.\n";
    else
        text += L"Values that change (now \u2192 in the file):\n";
    for (size_t index = 0; index < preview.differences.size(); ++index) {
        if (index == PREVIEW_LINES) {
            text += L"  and " + std::to_wstring(preview.differences.size() - index) + L" more\n";
            break;
        }
        const RestoreDifference& difference = preview.differences[index];
        text += L"  " + value_label(difference.name) + L": " + held_text(difference.now) +
                L" \u2192 " + held_text(difference.in_file) + L"\n";
    }
    if (!preview.left_alone.empty())
        text += L"\nNot in the file, left alone: " + joined_names(preview.left_alone) + L"\n";
    return text + L"\nContinue?";
}

std::optional<std::wstring> open_dialog_choice(HWND owner, const std::wstring& folder) {
    wchar_t file[MAX_PATH * 4] = {};
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = L"Registry files (*.reg)\0*.reg\0";
    dialog.lpstrFile = file;
    dialog.nMaxFile = static_cast<DWORD>(std::size(file));
    dialog.lpstrInitialDir = folder.c_str();
    dialog.lpstrTitle = RESTORE_TITLE;
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&dialog))
        return std::nullopt;
    return std::wstring(file);
}

void append_menu_item(HMENU menu, UINT flags, UINT_PTR id, const wchar_t* text) {
    if (!AppendMenuW(menu, flags, id, text))
        throw_system_error(GetLastError(), L"Could not create the Backups menu");
}

} // namespace

void insert_backups_menu(HMENU bar, bool can_open_folder) {
    HMENU backups = CreatePopupMenu();
    if (!backups)
        throw_system_error(GetLastError(), L"Could not create the Backups menu");
    try {
        append_menu_item(backups, MF_STRING, IDM_BACKUPS_UNDO, L"&Undo last change\tCtrl+Z");
        append_menu_item(backups, MF_STRING, IDM_BACKUPS_RESTORE, L"&Restore from backup\u2026");
        append_menu_item(backups, MF_STRING | (can_open_folder ? 0u : MF_GRAYED),
                         IDM_BACKUPS_OPEN_FOLDER, L"&Open backups folder");
        append_menu_item(backups, MF_SEPARATOR, 0, nullptr);
        append_menu_item(backups, MF_STRING, IDM_BACKUPS_SAVE_START_TYPES,
                         L"&Save start types of all services\u2026");
        if (!InsertMenuW(bar, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(backups),
                         L"&Backups"))
            throw_system_error(GetLastError(), L"Could not create the Backups menu");
    } catch (...) {
        DestroyMenu(backups);
        throw;
    }
}

std::optional<LastChange>
RegistryServiceEditor::change_before_write(const WriteTarget& target) const {
    try {
        return LastChange{target, read_raw_value(target.path, target.name, target.ends)};
    } catch (...) {
        return std::nullopt; // the write itself will report what is wrong with the key
    }
}

ProcessLimits RegistryServiceEditor::reg_tool_limits() const {
    ProcessLimits limits;
    limits.time_limit = hooks_.reg_tool_time_limit;
    limits.wait = paint_only_waiter(window_);
    return limits;
}

void RegistryServiceEditor::undo_last_change() {
    if (!last_change_) {
        show_information(L"Undo last change", L"There is no change of this session to undo.");
        return;
    }
    if (refuse_without_admin())
        return;
    const LastChange change = *last_change_;
    const WriteTarget& target = change.target;
    const std::wstring where = target.path + L"\\" + target.name;
    try {
        std::optional<RawValue> now = read_raw_value(target.path, target.name, target.ends);
        std::wstring now_text = held_text(now);
        std::wstring after_text =
            change.old_value ? held_text(change.old_value) : std::wstring(L"(removed)");
        std::wstring question =
            L"This will put back:\n\n" + where + L"\n\nNow: " + now_text + L"\nAfter the undo: " +
            (change.old_value ? after_text : L"the value is removed") + L"\n\nContinue?";
        if (!ask_yes_no(L"Confirm undo", question, MB_ICONQUESTION))
            return;
        if (backup_var()) {
            std::wstring problem = backup_cannot_carry(target);
            if (!problem.empty())
                throw AppError(problem);
            std::wstring backup_file =
                export_registry_backup(target.path, target.name, reg_tool_limits(), target.ends);
            log(L"Backup exported: " + backup_file);
        }
        if (change.old_value)
            write_raw_value(target.path, target.name, *change.old_value, target.ends);
        else
            delete_registry_value(target.path, target.name, target.ends);
        // Undo is one step back, not a toggle: a second Ctrl+Z finds nothing.
        last_change_.reset();
        log(L"Undid " + where + L": " + now_text + L" -> " + after_text);
    } catch (...) {
        std::wstring message = current_failure_message();
        log(L"Undo failed: " + message);
        show_error(L"Undo failed", message);
        return;
    }
    refresh_current_value();
    refresh_selected_tree_row();
}

void RegistryServiceEditor::restore_from_backup() {
    std::wstring folder = backup_folder();
    try {
        folder = ensure_backup_folder();
    } catch (...) {
        // The dialog opens wherever the system puts it instead.
    }
    std::optional<std::wstring> file = hooks_.choose_restore_file
                                           ? hooks_.choose_restore_file(window_, folder)
                                           : open_dialog_choice(window_, folder);
    if (!file)
        return;
    try {
        restore_file(*file);
    } catch (...) {
        std::wstring message = current_failure_message();
        log(L"Restore failed: " + message);
        show_error(L"Restore failed", message);
    }
}

// False when the user stopped, or the file was refused before anything was written.
bool RegistryServiceEditor::restore_file(const std::wstring& file) {
    const RegFile contents = parse_reg_file_bytes(read_whole_file(file));
    if (contents.sections.size() != 1 || contents.sections[0].removed) {
        show_error(RESTORE_TITLE, L"The file must hold exactly one registry key to restore; " +
                                      file + L" holds " +
                                      std::to_wstring(contents.sections.size()) + L".");
        return false;
    }
    const RegFileSection& section = contents.sections[0];
    if (refuse_without_admin())
        return false;
    if (!ask_yes_no(RESTORE_TITLE, preview_text(section.key, file, preview_restore(section)),
                    MB_ICONQUESTION))
        return false;
    // The key as it is now goes to a backup first, so that the restore can be undone too.
    if (key_exists_at(section.key, PathEnds::exact)) {
        std::wstring backup_file =
            export_registry_backup(section.key, std::nullopt, reg_tool_limits(), PathEnds::exact);
        log(L"Backup exported: " + backup_file);
    }
    if (hooks_.import_reg_file)
        hooks_.import_reg_file(file, reg_tool_limits());
    else
        import_registry_file(file, reg_tool_limits());
    std::vector<std::wstring> differing = values_not_restored(section);
    refresh_current_value();
    refresh_selected_tree_row();
    if (!differing.empty()) {
        std::wstring names = joined_names(differing);
        log(L"Restore incomplete: " + section.key + L": these values differ from the file: " +
            names);
        show_error(L"Restore incomplete", L"The import ran, but these values of " + section.key +
                                              L" do not hold the file's data:\n\n" + names);
        return false;
    }
    log(L"Restored " + section.key + L" from " + file);
    show_information(L"Restored", L"The key " + section.key + L" was restored from:\n" + file);
    return true;
}
