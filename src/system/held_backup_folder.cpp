#include "system/held_backup_folder.h"

#include "core/reparse_tags.h"
#include "registry_data/errors.h"
#include "system/system_error.h"

#include <windows.h>

#include <optional>
#include <string_view>

namespace {

std::wstring without_trailing_separators(std::wstring path) {
    while (!path.empty() && (path.back() == L'\\' || path.back() == L'/'))
        path.pop_back();
    return path;
}

// The full path, so that the folders above a relative one can be named.
std::wstring full_path(const std::wstring& path) {
    DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    while (size > 0) {
        std::wstring full(size, L'\0');
        const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
        if (length < size) {
            full.resize(length);
            return full;
        }
        size = length;
    }
    throw_system_error(GetLastError(), L"Could not find the folder " + path);
}

// How many names follow the two backslashes of a network path (\\server\share\x: 3).
size_t network_path_names(std::wstring_view path) {
    size_t names = 0;
    bool in_name = false;
    for (wchar_t c : path.substr(2)) {
        const bool separator = c == L'\\' || c == L'/';
        names += !separator && !in_name;
        in_name = !separator;
    }
    return names;
}

// The folder holding path; empty at a drive's or share's root.
std::wstring folder_above(const std::wstring& path) {
    const std::wstring trimmed = without_trailing_separators(path);
    const bool network = trimmed.starts_with(L"\\\\");
    if (network && network_path_names(trimmed) <= 2)
        return {}; // a share's root (\\server\share): nothing above it opens
    const size_t cut = trimmed.find_last_of(L"\\/");
    if (cut == std::wstring::npos)
        return {};
    std::wstring above = without_trailing_separators(trimmed.substr(0, cut));
    if (network && network_path_names(above) == 2)
        return above + L'\\'; // a share's root opens with its final separator
    if (above.empty())
        return {}; // \x: no folder to open
    if (above.size() == 2 && above[1] == L':')
        above += L'\\'; // "C:" alone names the current folder of drive C
    return above;
}

bool same_path(std::wstring_view a, std::wstring_view b) {
    // NTFS compares names without regard to letter case; CompareStringOrdinal
    // with bIgnoreCase folds as the file system does (Microsoft Learn,
    // "CompareStringOrdinal function").
    while (!a.empty() && a.back() == L'\\')
        a.remove_suffix(1);
    while (!b.empty() && b.back() == L'\\')
        b.remove_suffix(1);
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring_view last_name(std::wstring_view path) {
    while (!path.empty() && path.back() == L'\\')
        path.remove_suffix(1);
    const size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring_view::npos ? path : path.substr(cut + 1);
}

// The long form of a path's names (Microsoft Learn, "GetLongPathNameW
// function"): a folder named by its short 8.3 name has its long name in the
// final path. The path as it is when there is none.
std::wstring long_path(const std::wstring& path) {
    const DWORD size = GetLongPathNameW(path.c_str(), nullptr, 0);
    if (size == 0)
        return path;
    std::wstring long_form(size, L'\0');
    const DWORD length = GetLongPathNameW(path.c_str(), long_form.data(), size);
    if (length == 0 || length >= size)
        return path;
    long_form.resize(length);
    return long_form;
}

// Whether the folder reached is the one named in the folder above, not one
// that a link followed on the way leads to: a link to a folder beside it has
// the right folder above, but another name.
bool reached_by_its_name(const std::wstring& real, const std::wstring& named) {
    return same_path(last_name(real), last_name(named)) ||
           same_path(last_name(real), last_name(long_path(named)));
}

// A folder opened at its own name: FILE_FLAG_OPEN_REPARSE_POINT opens a link
// itself rather than what it leads to, and FILE_FLAG_BACKUP_SEMANTICS is what
// opens a folder at all (Microsoft Learn, "CreateFileW function"). Listing
// access (read data) is what makes the missing FILE_SHARE_DELETE count: a
// handle with no data access takes part in no sharing check.
unique_file open_folder(const std::wstring& folder) {
    unique_file opened(CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                   nullptr));
    if (!opened)
        throw_system_error(GetLastError(), L"Could not open the folder " + folder);
    return opened;
}

[[noreturn]] void refuse_changed_folder(const std::wstring& folder, const std::wstring& leads_to) {
    throw AppError(L"Backups are made only in a real folder, and " + folder +
                   L" was replaced while the backup was being made (it led to " + leads_to +
                   L"). No backup was made. Replace it with a real folder to make backups.");
}

// A link found through the handle itself ("Reparse Point Tags", Microsoft
// Learn: FILE_ATTRIBUTE_TAG_INFO of GetFileInformationByHandleEx).
void refuse_linked_handle(HANDLE folder, const std::wstring& path) {
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!GetFileInformationByHandleEx(folder, FileAttributeTagInfo, &info, sizeof(info)))
        throw_system_error(GetLastError(), L"Could not read the attributes of " + path);
    if ((info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        reparse_tag_leads_elsewhere(info.ReparseTag))
        throw AppError(L"Backups are made only in a real folder, and " + path + L" is a " +
                       reparse_link_kind(info.ReparseTag) +
                       L". No backup was made. Replace it with a real folder to make backups.");
    if (!(info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        throw_system_error(ERROR_DIRECTORY, L"Could not open the folder " + path);
}

std::wstring final_path_or_refuse(HANDLE handle, const std::wstring& path) {
    std::optional<std::wstring> final_path = final_path_of(handle);
    if (!final_path)
        throw_system_error(GetLastError(), L"Could not find where the folder " + path + L" is");
    return *final_path;
}

} // namespace

std::optional<std::wstring> final_path_of(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return std::nullopt;
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(length); // too small: length is the size needed
    }
    constexpr std::wstring_view UNC_PREFIX = L"\\\\?\\UNC\\";
    constexpr std::wstring_view LONG_PREFIX = L"\\\\?\\";
    if (path.starts_with(UNC_PREFIX))
        return L"\\\\" + path.substr(UNC_PREFIX.size());
    if (path.starts_with(LONG_PREFIX))
        path.erase(0, LONG_PREFIX.size());
    return path;
}

HeldBackupFolder::HeldBackupFolder(const std::wstring& folder)
    : path_(without_trailing_separators(folder)) {
    const std::wstring full = full_path(path_);
    const std::wstring holder = folder_above(full);
    const std::wstring above = holder.empty() ? std::wstring() : folder_above(holder);
    // Top down: each is opened by a path that runs through the one above,
    // already held, and must turn out to be directly inside it.
    std::optional<std::wstring> above_real;
    if (!above.empty()) {
        above_ = open_folder(above);
        above_real = final_path_or_refuse(above_.get(), above);
    }
    std::optional<std::wstring> holder_real;
    if (!holder.empty()) {
        holder_ = open_folder(holder);
        refuse_linked_handle(holder_.get(), holder);
        holder_real = final_path_or_refuse(holder_.get(), holder);
        if ((above_real && !same_path(folder_above(*holder_real), *above_real)) ||
            !reached_by_its_name(*holder_real, holder))
            refuse_changed_folder(holder, *holder_real);
    }
    folder_ = open_folder(full);
    refuse_linked_handle(folder_.get(), path_);
    real_path_ = without_trailing_separators(final_path_or_refuse(folder_.get(), path_));
    if ((holder_real && !same_path(folder_above(real_path_), *holder_real)) ||
        !reached_by_its_name(real_path_, full))
        refuse_changed_folder(path_, real_path_);
}

bool HeldBackupFolder::holds(HANDLE file) const {
    const std::optional<std::wstring> file_path = final_path_of(file);
    return file_path && same_path(folder_above(*file_path), real_path_);
}

void HeldBackupFolder::require_holds(HANDLE file, const std::wstring& file_path) const {
    if (holds(file))
        return;
    const std::optional<std::wstring> found = final_path_of(file);
    throw AppError(L"Backups are made only in a real folder, and the backup file " + file_path +
                   L" was made outside " + path_ + L" (at " + found.value_or(L"an unknown place") +
                   L"): the folder was replaced while the backup was being made. No backup was "
                   L"made.");
}
