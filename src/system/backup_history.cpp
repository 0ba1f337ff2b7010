#include "system/backup_history.h"

#include "core/history_changes.h"
#include "handles/unique_resource.h"
#include "system/backup_export.h"
#include "registry_data/backup_naming.h"
#include "system/current_start_types.h"
#include "system/journal_file.h"
#include "text/registry_name.h"
#include "registry_data/errors.h"
#include "system/system_error.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

std::uint64_t ticks_of(const FILETIME& time) {
    return static_cast<std::uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

HistoryEntry entry_for(const std::wstring& folder, const WIN32_FIND_DATAW& found) {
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
    if (entry.contents.one_service)
        entry.in_file = start_number_text(entry.contents.one_service->start);
    entry.service_words = service_words(entry.contents);
    return entry;
}

// Each one-service backup's "now", from one read of all their services.
void fill_now(std::vector<HistoryEntry>& entries, Computer& computer) {
    std::vector<std::wstring> services;
    RegistryNameMap<bool> asked;
    for (const HistoryEntry& entry : entries)
        if (entry.contents.one_service &&
            asked.emplace(entry.contents.one_service->service, true).second)
            services.push_back(entry.contents.one_service->service);
    if (services.empty())
        return;
    RegistryNameMap<std::wstring> now_of;
    std::wstring failure;
    try {
        for (const CurrentStartType& now : start_types_of(computer, services))
            now_of[now.service] = now.start ? start_number_text(*now.start) : L"no Start value";
    } catch (const AppError& error) {
        failure = L"not readable: " + error.message();
    }
    for (HistoryEntry& entry : entries) {
        if (!entry.contents.one_service)
            continue;
        const auto found = now_of.find(entry.contents.one_service->service);
        entry.now = !failure.empty()        ? failure
                    : found != now_of.end() ? found->second
                                            : L"no such service here";
    }
}

HistoryChange change_of(std::vector<HistoryEntry> files) {
    HistoryChange change;
    std::vector<std::wstring> services, in_file, now, names;
    for (const HistoryEntry& file : files) {
        change.written = std::max(change.written, file.written);
        if (!file.service_words.empty())
            services.push_back(file.service_words);
        in_file.push_back(file.in_file);
        now.push_back(file.now);
        names.push_back(file.name);
    }
    change.written_text = local_time_text(change.written);
    change.what = files.size() == 1 && services.empty() ? files.front().contents.holds
                                                        : change_services_text(services);
    change.in_file = shared_or_mixed(in_file);
    change.now = shared_or_mixed(now);
    change.files_text = change_files_text(names);
    change.files = std::move(files);
    return change;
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
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            has_reg_extension(found.cFileName))
            entries.push_back(entry_for(folder, found));
    } while (FindNextFileW(find.get(), &found));
    fill_now(entries, computer);
    std::sort(entries.begin(), entries.end(),
              [](const HistoryEntry& left, const HistoryEntry& right) {
                  if (left.written != right.written)
                      return left.written > right.written;
                  return left.name < right.name;
              });
    return entries;
}

namespace {

// The journal's command of each backup file it names, by file name (file
// names compare in any letter case, as the registry's names do).
RegistryNameMap<std::wstring> commands_of_backups(const std::wstring& folder) {
    RegistryNameMap<std::wstring> command_of;
    try {
        for (const JournalRecord& record : journal_records_in(folder))
            if (const auto* planned = std::get_if<JournalPlanned>(&record))
                for (const std::wstring& file : planned->backups)
                    command_of.emplace(file.substr(file.find_last_of(L"\\/") + 1),
                                       planned->stamp.command);
    } catch (const std::exception&) {
        // An unreadable journal: the files group by their names' stamps, as before.
    }
    return command_of;
}

} // namespace

std::vector<HistoryChange> read_history_changes(const std::wstring& folder, Computer& computer) {
    std::vector<HistoryEntry> entries = read_backup_history(folder, computer);
    const RegistryNameMap<std::wstring> command_of = commands_of_backups(folder);
    std::vector<HistoryFileFacts> facts;
    facts.reserve(entries.size());
    for (const HistoryEntry& entry : entries) {
        const auto command = command_of.find(entry.name);
        facts.push_back({entry.name, entry.written, entry.contents.one_service.has_value(),
                         command == command_of.end() ? std::wstring() : command->second});
    }
    std::vector<HistoryChange> changes;
    for (const std::vector<size_t>& line : group_into_changes(facts)) {
        std::vector<HistoryEntry> files;
        for (size_t index : line)
            files.push_back(std::move(entries[index]));
        changes.push_back(change_of(std::move(files)));
    }
    return changes;
}
