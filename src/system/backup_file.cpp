#include "system/backup_file.h"

#include "handles/unique_resource.h"
#include "registry_data/backup_naming.h"
#include "registry_data/errors.h"
#include "system/system_error.h"

#include <windows.h>

#include <algorithm>

namespace {

// Far more backups of one key within one second than a person can start.
constexpr unsigned MAX_NAME_ATTEMPTS = 1000;

bool try_create(const std::wstring& path) {
    const unique_file file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file)
        return true;
    DWORD code = GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
        return false;
    throw_system_error(code, L"Could not create the backup file " + path);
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

ReservedBackupFile::ReservedBackupFile(const std::wstring& folder, std::wstring_view safe_name,
                                       std::wstring_view timestamp) {
    for (unsigned attempt = 1; attempt <= MAX_NAME_ATTEMPTS; ++attempt) {
        std::wstring path = file_in_folder(folder, backup_file_name(safe_name, timestamp, attempt));
        if (try_create(path)) {
            path_ = path;
            return;
        }
    }
    throw AppError(L"Too many backups of this key within one second.");
}

ReservedBackupFile::~ReservedBackupFile() {
    if (!kept_)
        DeleteFileW(path_.c_str());
}

void write_whole_file(const std::wstring& file_path, std::string_view bytes) {
    const unique_file file(CreateFileW(file_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        throw_system_error(GetLastError(), L"Could not write " + file_path);
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
        DWORD written = 0;
        if (!WriteFile(file.get(), bytes.data(), chunk, &written, nullptr) || written == 0)
            throw_system_error(GetLastError(), L"Could not write " + file_path);
        bytes.remove_prefix(written);
    }
    if (!FlushFileBuffers(file.get()))
        throw_system_error(GetLastError(), L"Could not write " + file_path);
}
