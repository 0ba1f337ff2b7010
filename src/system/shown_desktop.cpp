#include "system/shown_desktop.h"

#include "handles/unique_resource.h"
#include "system/backup_export.h"

#include <windows.h>

#include <knownfolders.h>
#include <memory>
#include <shlobj.h>

// The path is the caller's to free with CoTaskMemFree whether or not the call
// succeeds, and it has no trailing backslash (Microsoft Learn,
// "SHGetKnownFolderPath function"); FOLDERID_Desktop is the user's Desktop,
// %USERPROFILE%\Desktop unless moved (Microsoft Learn, "KNOWNFOLDERID").
std::optional<std::wstring> shell_desktop_folder() {
    PWSTR path = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &path);
    const unique_task_text owned(path);
    if (FAILED(result) || !path || !*path)
        return std::nullopt;
    return std::wstring(path);
}

std::function<std::optional<std::wstring>(const std::wstring& file)>
backups_place_line_once(BackupsPlaceNotice::ShownDesktop shown_desktop) {
    if (!shown_desktop)
        return {};
    auto notice = std::make_shared<BackupsPlaceNotice>(std::move(shown_desktop));
    return
        [notice](const std::wstring& file) { return notice->after_backup(file, backup_folder()); };
}
