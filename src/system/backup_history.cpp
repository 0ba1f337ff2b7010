#include "system/backup_history.h"

#include "handles/unique_resource.h"
#include "system/backup_export.h"
#include "registry_data/backup_naming.h"
#include "system/current_start_types.h"
#include "registry_data/errors.h"
#include "system/system_error.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// A file's extension, ".reg" in any case of its ASCII letters.
bool ends_in_reg(std::wstring_view name) {
    if (name.size() < 4)
        return false;
    const std::wstring_view end = name.substr(name.size() - 4);
    return end[0] == L'.' && (end[1] | 0x20) == L'r' && (end[2] | 0x20) == L'e' &&
           (end[3] | 0x20) == L'g';
}

std::uint64_t ticks_of(const FILETIME& time) {
    return static_cast<std::uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

std::wstring now_text(Computer& computer, const std::wstring& service) {
    try {
        const std::vector<CurrentStartType> now = computer.start_types_of({service});
        if (now.empty())
            return L"no such service here";
        if (!now.front().start)
            return L"no Start value";
        return start_number_text(*now.front().start);
    } catch (const AppError& error) {
        return L"not readable: " + error.message();
    }
}

HistoryEntry entry_for(const std::wstring& folder, const WIN32_FIND_DATAW& found,
                       Computer& computer) {
    HistoryEntry entry;
    entry.name = found.cFileName;
    entry.path = file_in_folder(folder, entry.name);
    entry.written = ticks_of(found.ftLastWriteTime);
    entry.written_text = local_time_text(entry.written);
    try {
        entry.contents = describe_backup_file(read_whole_file(entry.path));
    } catch (const AppError& error) {
        entry.contents.holds = L"not readable: " + error.message();
    }
    if (entry.contents.one_service) {
        entry.in_file = start_number_text(entry.contents.one_service->start);
        entry.now = now_text(computer, entry.contents.one_service->service);
    }
    return entry;
}

} // namespace

std::wstring local_time_text(std::uint64_t written) {
    FILETIME utc{static_cast<DWORD>(written & 0xFFFFFFFFu), static_cast<DWORD>(written >> 32)};
    SYSTEMTIME universal{};
    SYSTEMTIME local{};
    if (!FileTimeToSystemTime(&utc, &universal) ||
        !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        return L"";
    wchar_t text[32] = {};
    swprintf(text, std::size(text), L"%04u-%02u-%02u %02u:%02u:%02u", local.wYear, local.wMonth,
             local.wDay, local.wHour, local.wMinute, local.wSecond);
    return text;
}

std::vector<HistoryEntry> read_backup_history(const std::wstring& folder, Computer& computer) {
    std::vector<HistoryEntry> entries;
    WIN32_FIND_DATAW found{};
    unique_find find(FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found,
                                      FindExSearchNameMatch, nullptr, 0));
    if (!find) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return entries;
        throw_system_error(error, L"Could not list " + folder);
    }
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && ends_in_reg(found.cFileName))
            entries.push_back(entry_for(folder, found, computer));
    } while (FindNextFileW(find.get(), &found));
    std::sort(entries.begin(), entries.end(),
              [](const HistoryEntry& left, const HistoryEntry& right) {
                  if (left.written != right.written)
                      return left.written > right.written;
                  return left.name < right.name;
              });
    return entries;
}
