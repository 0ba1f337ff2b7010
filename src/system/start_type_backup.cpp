#include "system/start_type_backup.h"

#include "handles/unique_resource.h"
#include "system/backup_export.h"
#include "system/backup_file.h"
#include "registry_data/backup_naming.h"
#include "system/current_start_types.h"
#include "system/held_backup_folder.h"
#include "registry_data/errors.h"
#include "system/system_error.h"

#include <windows.h>

namespace {

std::wstring without_final_dot(std::wstring text) {
    while (!text.empty() && (text.back() == L'.' || text.back() == L' '))
        text.pop_back();
    return text;
}

} // namespace

std::wstring this_computer_name() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &length))
        throw_system_error(GetLastError(), L"Could not read the computer name");
    return std::wstring(name, length);
}

SavedStartTypes save_start_types_file(const std::wstring& folder, std::wstring_view computer_name,
                                      const std::vector<ServiceStartType>& entries) {
    if (entries.empty())
        throw AppError(L"No service has a start type to save.");
    const std::string bytes = write_start_types_reg(entries);
    const HeldBackupFolder held(folder);
    ReservedBackupFile file(held, start_types_file_stem(computer_name),
                            backup_timestamp(local_time_now()));
    file.write(bytes);
    file.flush();
    try {
        if (read_start_types_reg(file.read_back()) != entries)
            throw AppError(L"the file read back gives other start types than were written");
    } catch (const AppError& error) {
        throw AppError(std::wstring(UNVERIFIED_BACKUP_MESSAGE) +
                       without_final_dot(error.message()) + L". The file was removed.");
    }
    file.keep();
    return SavedStartTypes{file.path(), entries.size(), {}};
}

std::wstring computer_name_of(const ComputerRoots& roots) {
    if (roots.this_computer)
        return this_computer_name();
    const size_t start = roots.manager_computer.find_first_not_of(L'\\');
    return start == std::wstring::npos ? roots.manager_computer
                                       : roots.manager_computer.substr(start);
}

SavedStartTypes save_start_types_of_all_services(const ServiceSnapshot* snapshot,
                                                 const std::wstring& folder,
                                                 const ComputerRoots& roots) {
    const std::vector<CurrentStartType> now = read_current_start_types(snapshot, roots);
    SavedStartTypes saved = save_start_types_file(
        ensure_backup_folder(folder), computer_name_of(roots), start_types_to_save(now));
    saved.left_out = start_types_left_out(now);
    return saved;
}

bool holds_start_types_file_of(const std::wstring& folder, std::wstring_view computer_name) {
    const std::wstring pattern =
        file_in_folder(folder, start_types_file_stem(computer_name) + L"_*.reg");
    WIN32_FIND_DATAW found{};
    const unique_find search(FindFirstFileW(pattern.c_str(), &found));
    if (!search)
        return false;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            is_start_types_file_of(found.cFileName, computer_name))
            return true;
    } while (FindNextFileW(search.get(), &found));
    return false;
}

std::optional<SavedStartTypes>
save_untouched_start_types_if_missing(const ServiceSnapshot* snapshot, const std::wstring& folder,
                                      const ComputerRoots& roots) {
    if (holds_start_types_file_of(folder.empty() ? backup_folder() : folder,
                                  computer_name_of(roots)))
        return std::nullopt;
    return save_start_types_of_all_services(snapshot, folder, roots);
}
