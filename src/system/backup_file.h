// Backup files: a new file under a name no earlier backup has, made, written
// and read back through one handle inside a held backups folder.
#pragma once

#include "handles/unique_resource.h"

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

class HeldBackupFolder;

// The local time now, for backup names.
std::tm local_time_now();

// An empty backup file "{folder}\{safe_name}_{timestamp}[_N].reg", created
// atomically under the first free name so that two backups in the same second
// never share a file, and refused (removed again, AppError) unless it is
// directly inside the held folder: a folder swapped for a link between the
// check and the creation sends the file elsewhere, which its handle's final
// path shows. Removed again, through its handle, unless keep() is called.
// The folder must outlive the file.
class ReservedBackupFile {
  public:
    ReservedBackupFile(const HeldBackupFolder& folder, std::wstring_view safe_name,
                       std::wstring_view timestamp);
    ReservedBackupFile(const ReservedBackupFile&) = delete;
    ReservedBackupFile& operator=(const ReservedBackupFile&) = delete;

    // The file as named in the folder as named: what a backup is reported as.
    const std::wstring& path() const { return path_; }

    // Replaces the contents with bytes, through the handle; throws SystemError.
    void write(std::string_view bytes);
    // Puts what was written on the disk now (FlushFileBuffers); throws SystemError.
    void flush();
    // Every byte of the file, read through the handle; throws SystemError.
    std::string read_back();

    // For a writer that must open the file by its path (the reg tool): the
    // handle is closed, so that the writer's own sharing mode lets it in.
    void let_another_write();
    // Opens the file again by its path, not following a link at its name,
    // and refuses (AppError) what is not a plain file directly inside the held
    // folder: what the writer wrote is then read through this handle.
    void open_after_another_wrote();

    void keep();

  private:
    void remove_through_handle() noexcept;
    struct Removal {
        ReservedBackupFile* file;
        void operator()() const noexcept { file->remove_through_handle(); }
    };

    const HeldBackupFolder& folder_;
    std::wstring path_;
    unique_file file_;
    // Nothing written through the handle yet, and no other writer: the file
    // was just made empty, so the first write needs no rewind or truncation
    // (three calls a file, which a batch makes hundreds of times).
    bool empty_ = true;
    // Made once the file is ours; released by keep(). Last, so that it runs
    // while the handle it removes through is still open.
    std::optional<scope_exit<Removal>> removal_;
};
