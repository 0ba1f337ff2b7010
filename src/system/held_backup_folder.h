// The backups folder held open while a backup is made in it, so that what is
// checked is what is written to: a folder swapped for a link after the check
// by path is caught by the handles, not by another look at the path.
#pragma once

#include "handles/unique_resource.h"

#include <windows.h>

#include <optional>
#include <string>

// The final path of an open file or folder (the links on the way followed),
// without the "\\?\" prefix; nothing when the system cannot name it.
// Microsoft Learn, "GetFinalPathNameByHandleW function".
std::optional<std::wstring> final_path_of(HANDLE handle);

// The backups folder and the folder holding it (and the one above, to check
// it), opened without following a link at their own names and without
// FILE_SHARE_DELETE: while held, no other process can rename or delete them
// (renaming needs delete access, which the missing share flag refuses:
// Microsoft Learn, "CreateFileW function", dwShareMode). Each is checked to
// be a plain folder directly inside the one above it, by the final paths of
// the handles. The folder must exist (ensure_backup_folder made it). Throws
// AppError naming the link, SystemError when a folder cannot be opened.
class HeldBackupFolder {
  public:
    explicit HeldBackupFolder(const std::wstring& folder);

    // The folder as named (the path backups are reported under).
    const std::wstring& path() const { return path_; }
    // Where the folder really is: the final path of its handle.
    const std::wstring& real_path() const { return real_path_; }
    // Whether an open file is directly inside the held folder (by the file's final path).
    bool holds(HANDLE file) const;
    // Throws AppError, naming file_path, unless holds(file).
    void require_holds(HANDLE file, const std::wstring& file_path) const;

  private:
    std::wstring path_;
    std::wstring real_path_;
    unique_file above_;
    unique_file holder_;
    unique_file folder_;
};
