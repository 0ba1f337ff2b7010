// Backup files: a new file under a name no earlier backup has, and writing it.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

// The local time now, for backup names.
std::tm local_time_now();

// An empty backup file "{folder}\{safe_name}_{timestamp}[_N].reg", created
// atomically under the first free name so that two backups in the same second
// never share a file. Removed again unless keep() is called. Throws AppError.
class ReservedBackupFile {
  public:
    ReservedBackupFile(const std::wstring& folder, std::wstring_view safe_name,
                       std::wstring_view timestamp);
    ~ReservedBackupFile();
    ReservedBackupFile(const ReservedBackupFile&) = delete;
    ReservedBackupFile& operator=(const ReservedBackupFile&) = delete;

    const std::wstring& path() const { return path_; }
    void keep() { kept_ = true; }

  private:
    std::wstring path_;
    bool kept_ = false;
};

// Replaces the file's contents with bytes; throws SystemError.
void write_whole_file(const std::wstring& file_path, std::string_view bytes);
