#include "system/journal_file.h"

#include "handles/unique_resource.h"
#include "registry_data/errors.h"
#include "system/backup_export.h"
#include "system/system_error.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

std::wstring two(int number) {
    wchar_t text[8];
    std::swprintf(text, 8, L"%02d", number);
    return text;
}

// The minutes local time is ahead of UTC at this moment (Microsoft Learn,
// "SystemTimeToTzSpecificLocalTime function": a null time zone is the
// current one, with its daylight saving rule for that date).
long offset_minutes(const SYSTEMTIME& utc, SYSTEMTIME& local) {
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
        local = utc;
        return 0;
    }
    FILETIME utc_file{}, local_file{};
    SystemTimeToFileTime(&utc, &utc_file);
    SystemTimeToFileTime(&local, &local_file);
    auto ticks = [](const FILETIME& time) {
        return static_cast<long long>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
                                      time.dwLowDateTime);
    };
    return static_cast<long>((ticks(local_file) - ticks(utc_file)) / (60LL * 10000000LL));
}

// "2027-01-04T14:20:05+01:00"
std::wstring iso_time(const SYSTEMTIME& local, long offset) {
    const long size = offset < 0 ? -offset : offset;
    return std::to_wstring(local.wYear) + L"-" + two(local.wMonth) + L"-" + two(local.wDay) + L"T" +
           two(local.wHour) + L":" + two(local.wMinute) + L":" + two(local.wSecond) +
           (offset < 0 ? L"-" : L"+") + two(static_cast<int>(size / 60)) + L":" +
           two(static_cast<int>(size % 60));
}

std::wstring random_part() {
    std::random_device source;
    wchar_t text[16];
    std::swprintf(text, 16, L"%08x", static_cast<unsigned>(source()));
    return text;
}

std::wstring user_name() {
    // Microsoft Learn, "GetUserNameW function": UNLEN + 1 characters suffice.
    wchar_t name[257];
    DWORD size = 257;
    return GetUserNameW(name, &size) ? std::wstring(name) : std::wstring(L"unknown");
}

std::wstring this_computer_name() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    return GetComputerNameW(name, &size) ? std::wstring(name) : std::wstring(L"unknown");
}

void write_all(HANDLE file, std::string_view bytes, const std::wstring& path) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0)
            throw_system_error(GetLastError(), L"Could not write " + path);
        bytes.remove_prefix(written);
    }
}

// Microsoft Learn, "FlushFileBuffers function": WriteFile leaves the data in
// the system's cache; this writes it to the disk before returning, so that a
// power loss right after keeps the record.
void flush(HANDLE file, const std::wstring& path) {
    if (!FlushFileBuffers(file))
        throw_system_error(GetLastError(), L"Could not write " + path + L" to the disk");
}

// A new file holding exactly bytes, flushed.
void write_new_file(const std::wstring& path, std::string_view bytes) {
    const unique_file file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        throw_system_error(GetLastError(), L"Could not create " + path);
    write_all(file.get(), bytes, path);
    flush(file.get(), path);
}

// "dorvanel-journal-20270104_142005.jsonl" in folder, "_2" and on after the
// time when a file of that second is there already.
std::wstring dated_file(const std::wstring& folder) {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    const std::wstring base = folder + L"\\dorvanel-journal-" + std::to_wstring(local.wYear) +
                              two(local.wMonth) + two(local.wDay) + L"_" + two(local.wHour) +
                              two(local.wMinute) + two(local.wSecond);
    std::wstring file = base + L".jsonl";
    for (int number = 2; GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES; ++number)
        file = base + L"_" + std::to_wstring(number) + L".jsonl";
    return file;
}

} // namespace

JournalFile::JournalFile(const Computer& computer, std::wstring folder, size_t size_limit)
    : computer_(computer), folder_(std::move(folder)), size_limit_(size_limit) {}

std::wstring JournalFile::folder() const {
    return computer_.backups_folder_of(folder_.empty() ? backup_folder() : folder_);
}

JournalStamp JournalFile::new_stamp() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    SYSTEMTIME utc{};
    FileTimeToSystemTime(&now, &utc);
    SYSTEMTIME local{};
    const long offset = offset_minutes(utc, local);
    wchar_t millis[4];
    std::swprintf(millis, 4, L"%03d", utc.wMilliseconds);
    const std::wstring id = std::to_wstring(utc.wYear) + two(utc.wMonth) + two(utc.wDay) + L"T" +
                            two(utc.wHour) + two(utc.wMinute) + two(utc.wSecond) + millis + L"Z-" +
                            random_part();
    return {id, iso_time(local, offset), computer_.remote_name().value_or(this_computer_name()),
            user_name()};
}

void JournalFile::append(const JournalRecord& record) {
    const std::wstring path =
        ensure_backup_folder(folder()) + L"\\" + std::wstring(JOURNAL_FILE_NAME);
    if (std::holds_alternative<JournalPlanned>(record))
        keep_within_limit(path);
    // Appends only (Microsoft Learn, "File Security and Access Rights":
    // FILE_APPEND_DATA); the other program may append at the same time.
    const unique_file file(CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_DATA,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        throw_system_error(GetLastError(), L"Could not open " + path);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size))
        throw_system_error(GetLastError(), L"Could not read " + path);
    std::string last;
    if (size.QuadPart > 0) {
        LARGE_INTEGER at{};
        at.QuadPart = size.QuadPart - 1;
        char last_byte = 0;
        DWORD read = 0;
        if (SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN) &&
            ReadFile(file.get(), &last_byte, 1, &read, nullptr) && read == 1)
            last.assign(1, last_byte);
    }
    write_all(file.get(), journal_append_bytes(last, record), path);
    flush(file.get(), path);
}

void JournalFile::keep_within_limit(const std::wstring& file) {
    WIN32_FILE_ATTRIBUTE_DATA facts{};
    if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &facts))
        return; // no journal yet
    const unsigned long long size =
        (static_cast<unsigned long long>(facts.nFileSizeHigh) << 32) | facts.nFileSizeLow;
    if (size <= size_limit_)
        return;
    const std::optional<JournalSplit> split = split_journal(read_whole_file(file), size_limit_);
    if (!split)
        return;
    const std::wstring folder = file.substr(0, file.rfind(L'\\'));
    write_new_file(dated_file(folder), split->moved);
    const std::wstring fresh = file + L".new";
    write_new_file(fresh, split->kept);
    // Microsoft Learn, "MoveFileExW function": MOVEFILE_WRITE_THROUGH returns
    // once the move is on the disk, so a kill leaves the old or the new file.
    if (!MoveFileExW(fresh.c_str(), file.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw_system_error(GetLastError(), L"Could not replace " + file);
}

std::vector<JournalRecord> JournalFile::records() {
    const std::wstring journal = folder() + L"\\" + std::wstring(JOURNAL_FILE_NAME);
    if (GetFileAttributesW(journal.c_str()) == INVALID_FILE_ATTRIBUTES)
        return {};
    return parse_journal(read_whole_file(journal));
}

std::vector<JournalRecord> journal_records_in(const std::wstring& folder) {
    std::vector<JournalRecord> records;
    for (const std::wstring& file : journal_files_in(folder)) {
        std::vector<JournalRecord> read = parse_journal(read_whole_file(file));
        records.insert(records.end(), std::make_move_iterator(read.begin()),
                       std::make_move_iterator(read.end()));
    }
    return records;
}

std::vector<std::wstring> journal_files_in(const std::wstring& folder) {
    std::vector<std::wstring> dated;
    WIN32_FIND_DATAW found{};
    unique_find find(FindFirstFileExW((folder + L"\\dorvanel-journal-*.jsonl").c_str(),
                                      FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
    if (find) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                dated.push_back(folder + L"\\" + found.cFileName);
        } while (FindNextFileW(find.get(), &found));
    }
    std::sort(dated.begin(), dated.end()); // the names sort by their date
    const std::wstring journal = folder + L"\\" + std::wstring(JOURNAL_FILE_NAME);
    if (GetFileAttributesW(journal.c_str()) != INVALID_FILE_ATTRIBUTES)
        dated.push_back(journal);
    return dated;
}
