#include "dialogs/backups_folder.h"

#include "dialogs/error_text.h"
#include "dialogs/shell_call.h"
#include "system/backup_export.h"
#include "system/system_error.h"

void open_backups_folder(HWND owner, const FolderOpener& open) {
    try {
        std::wstring folder = ensure_backup_folder();
        INT_PTR result = open ? open(folder) : shell_execute(L"open", folder, nullptr);
        if (result <= 32)
            throw_system_error(shell_result_error_code(result), L"Could not open " + folder);
    } catch (const std::exception& error) {
        show_error_box(owner, L"Could not open folder", error_text(error));
    }
}

void show_file_in_folder(HWND owner, const std::wstring& file) {
    try {
        const std::wstring parameters = L"/select,\"" + file + L"\"";
        INT_PTR result = shell_execute(L"open", L"explorer.exe", parameters.c_str());
        if (result <= 32)
            throw_system_error(shell_result_error_code(result), L"Could not show " + file);
    } catch (const std::exception& error) {
        show_error_box(owner, L"Could not open folder", error_text(error));
    }
}
