#include "ui/file_dialogs.h"

#include "handles/unique_resource.h"

#include <commdlg.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <iterator>

namespace {

std::wstring documents_folder() {
    PWSTR path = nullptr;
    // The path is the caller's to free, even when the call fails.
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &path);
    const unique_task_text owned(path);
    return SUCCEEDED(result) ? std::wstring(path) : std::wstring();
}

} // namespace

std::optional<std::wstring> choose_file_to_save(HWND owner, const SaveFileChoice& choice) {
    wchar_t file[MAX_PATH] = {};
    lstrcpynW(file, choice.file_name, MAX_PATH);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = choice.filter;
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrTitle = choice.title;
    dialog.lpstrDefExt = choice.default_ext;
    const std::wstring documents = documents_folder();
    dialog.lpstrInitialDir = documents.empty() ? nullptr : documents.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameW(&dialog))
        return std::nullopt;
    return std::wstring(file);
}

std::optional<std::wstring> choose_file_to_open(HWND owner, const OpenFileChoice& choice) {
    wchar_t file[MAX_PATH * 4] = {};
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = choice.filter;
    dialog.lpstrFile = file;
    dialog.nMaxFile = static_cast<DWORD>(std::size(file));
    dialog.lpstrInitialDir = choice.initial_folder.c_str();
    dialog.lpstrTitle = choice.title;
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&dialog))
        return std::nullopt;
    return std::wstring(file);
}
