#include "core/backups_place.h"

#include "text/registry_name.h"

namespace {

std::wstring_view without_trailing_separators(std::wstring_view path) {
    while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/'))
        path.remove_suffix(1);
    return path;
}

bool is_separator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// Windows file names ignore letter case, each unit upper-cased on its own as
// the registry does for its names: the program's one rule serves both.
bool same_folder(std::wstring_view left, std::wstring_view right) {
    return same_registry_name(without_trailing_separators(left),
                              without_trailing_separators(right));
}

bool lies_in(std::wstring_view file, std::wstring_view folder) {
    folder = without_trailing_separators(folder);
    return file.size() > folder.size() + 1 && is_separator(file[folder.size()]) &&
           same_registry_name(file.substr(0, folder.size()), folder);
}

std::wstring_view folder_holding(std::wstring_view folder) {
    folder = without_trailing_separators(folder);
    const size_t last = folder.find_last_of(L"\\/");
    return last == std::wstring_view::npos ? std::wstring_view() : folder.substr(0, last);
}

} // namespace

std::optional<std::wstring> backups_place_line(std::wstring_view backup_file,
                                               std::wstring_view backups_folder,
                                               const std::optional<std::wstring>& shown_desktop) {
    if (!shown_desktop || shown_desktop->empty() || !lies_in(backup_file, backups_folder))
        return std::nullopt;
    const std::wstring_view usual_desktop = folder_holding(backups_folder);
    if (usual_desktop.empty() || same_folder(usual_desktop, *shown_desktop))
        return std::nullopt;
    return L"Backups are kept in " + std::wstring(without_trailing_separators(backups_folder)) +
           L", not on the Desktop you see (" +
           std::wstring(without_trailing_separators(*shown_desktop)) + L").";
}

std::optional<std::wstring> BackupsPlaceNotice::after_backup(std::wstring_view backup_file,
                                                             std::wstring_view backups_folder) {
    if (told_ || !lies_in(backup_file, backups_folder))
        return std::nullopt;
    told_ = true; // the first backup in the folder decides, whatever the shell says
    return backups_place_line(backup_file, backups_folder,
                              shown_desktop_ ? shown_desktop_() : std::nullopt);
}
