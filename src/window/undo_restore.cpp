// The Backups menu: undoing the last command of this run and restoring a key
// from a backup file after a preview; the change runner does the rest.
#include "window/main_window.h"

#include "registry/backup_export.h"
#include "registry/errors.h"
#include "registry/reg_file.h"
#include "registry/restore_compare.h"
#include "registry/system_error.h"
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
        if (!InsertMenuW(bar, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(backups),
                         L"&Backups"))
            throw_system_error(GetLastError(), L"Could not create the Backups menu");
    } catch (...) {
        DestroyMenu(backups);
        throw;
    }
}

void RegistryServiceEditor::undo_last_change() {
    std::optional<ChangePlan> plan = changes_->undo_plan();
    // With nothing to undo the runner says so.
    run_change(plan ? *plan : ChangePlan{ChangeKind::undo, {}, {}, {}, {}, {}, {}});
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

// Refuses a file that is not one key; otherwise the runner previews, backs
// up, imports exactly the previewed values and checks that they took.
void RegistryServiceEditor::restore_file(const std::wstring& file) {
    const RegFile contents = parse_reg_file_bytes(read_whole_file(file));
    if (contents.sections.size() != 1 || contents.sections[0].removed) {
        show_error(RESTORE_TITLE, L"The file must hold exactly one registry key to restore; " +
                                      file + L" holds " +
                                      std::to_wstring(contents.sections.size()) + L".");
        return;
    }
    const RegFileSection& section = contents.sections[0];
    const RestorePreview preview = preview_restore(section);
    ChangePlan plan;
    plan.kind = ChangeKind::restore;
    plan.source_file = file;
    plan.restored_key = section.key;
    plan.restore_preview = preview_text(section.key, file, preview);
    for (const RestoreDifference& difference : preview.differences) {
        ValueChange change{ValueTarget{section.key, difference.name, PathEnds::exact},
                           std::nullopt, {}, {}};
        if (difference.in_file)
            change.new_value = StoredValue{static_cast<std::uint32_t>(difference.in_file->type),
                                           difference.in_file->bytes};
        plan.changes.push_back(std::move(change));
    }
    run_change(plan);
}
