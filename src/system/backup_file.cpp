#include "system/backup_file.h"

#include "handles/unique_resource.h"
#include "registry_data/backup_naming.h"
#include "registry_data/errors.h"
#include "system/held_backup_folder.h"
#include "system/system_error.h"

#include <windows.h>

#include <algorithm>
#include <optional>

namespace {

// Far more backups of one key within one second than a person can start.
constexpr unsigned MAX_NAME_ATTEMPTS = 1000;

// Delete access so that a refused or failed file is removed through this very
// handle, never by a path that may meanwhile lead elsewhere; no other process
// may write it while it is ours. FILE_FLAG_OPEN_REPARSE_POINT: a link at the
// file's own name is opened itself, not followed (Microsoft Learn,
// "CreateFileW function").
constexpr DWORD BACKUP_ACCESS = GENERIC_READ | GENERIC_WRITE | DELETE;

std::optional<unique_file> try_create(const std::wstring& path) {
    unique_file file(CreateFileW(path.c_str(), BACKUP_ACCESS, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file)
        return file;
    DWORD code = GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
        return std::nullopt;
    throw_system_error(code, L"Could not create the backup file " + path);
}

// Marks the open file for deletion when its last handle closes (Microsoft
// Learn, "FILE_DISPOSITION_INFO structure" and "SetFileInformationByHandle
// function"; the handle needs delete access).
bool mark_for_deletion(HANDLE file) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof(disposition)) != 0;
}

bool is_plain_file(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(file, &info) &&
           !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

void rewind(HANDLE file, const std::wstring& path) {
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
        throw_system_error(GetLastError(), L"Could not read " + path);
}

} // namespace

std::tm local_time_now() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    std::tm time{};
    time.tm_year = now.wYear - 1900;
    time.tm_mon = now.wMonth - 1;
    time.tm_mday = now.wDay;
    time.tm_hour = now.wHour;
    time.tm_min = now.wMinute;
    time.tm_sec = now.wSecond;
    return time;
}

ReservedBackupFile::ReservedBackupFile(const HeldBackupFolder& folder, std::wstring_view safe_name,
                                       std::wstring_view timestamp)
    : folder_(folder) {
    for (unsigned attempt = 1; attempt <= MAX_NAME_ATTEMPTS; ++attempt) {
        std::wstring path =
            file_in_folder(folder.path(), backup_file_name(safe_name, timestamp, attempt));
        if (std::optional<unique_file> created = try_create(path)) {
            path_ = std::move(path);
            file_ = std::move(*created);
            // Ours from here: removed again, even where a link led it.
            removal_.emplace(Removal{this});
            folder_.require_holds(file_.get(), path_);
            return;
        }
    }
    throw AppError(L"Too many backups of this key within one second.");
}

void ReservedBackupFile::remove_through_handle() noexcept {
    if (!file_) {
        // Closed for another writer and not opened again: the name is opened
        // once more, and the file removed only when it is inside the folder.
        file_.reset(CreateFileW(path_.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!file_ || !folder_.holds(file_.get()) || !is_plain_file(file_.get())) {
            file_.reset();
            return;
        }
    }
    mark_for_deletion(file_.get());
    file_.reset();
}

void ReservedBackupFile::write(std::string_view bytes) {
    if (!empty_) {
        rewind(file_.get(), path_);
        if (!SetEndOfFile(file_.get()))
            throw_system_error(GetLastError(), L"Could not write " + path_);
    }
    empty_ = false;
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
        DWORD written = 0;
        if (!WriteFile(file_.get(), bytes.data(), chunk, &written, nullptr) || written == 0)
            throw_system_error(GetLastError(), L"Could not write " + path_);
        bytes.remove_prefix(written);
    }
}

void ReservedBackupFile::flush() {
    if (!FlushFileBuffers(file_.get()))
        throw_system_error(GetLastError(), L"Could not write " + path_);
}

std::string ReservedBackupFile::read_back() {
    rewind(file_.get(), path_);
    std::string bytes;
    char chunk[65536];
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(file_.get(), chunk, sizeof(chunk), &count, nullptr))
            throw_system_error(GetLastError(), L"Could not read " + path_);
        if (count == 0)
            return bytes;
        bytes.append(chunk, count);
    }
}

void ReservedBackupFile::let_another_write() {
    empty_ = false; // the other writer fills it
    file_.reset();
}

void ReservedBackupFile::open_after_another_wrote() {
    unique_file reopened(CreateFileW(path_.c_str(), BACKUP_ACCESS, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!reopened)
        throw_system_error(GetLastError(), L"Could not open the backup file " + path_);
    // What the name leads to now is not ours unless it is in the folder: it
    // is left alone, and the reserved file is looked for again on the way out.
    folder_.require_holds(reopened.get(), path_);
    if (!is_plain_file(reopened.get()))
        throw AppError(L"The backup file " + path_ + L" is not a plain file. No backup was made.");
    file_ = std::move(reopened);
}

void ReservedBackupFile::keep() {
    removal_->release();
    file_.reset();
}
