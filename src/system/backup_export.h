// Exports a registry key to a .reg file with the system's reg tool.
#pragma once

#include "system/computer_roots.h"

#include "system/child_process.h"
#include "registry_data/reg_file.h"
#include "registry_data/registry_path.h"

#include <optional>

class HeldBackupFolder;
#include <string>
#include <string_view>

inline constexpr std::wstring_view ROOT_EXPORT_MESSAGE =
    L"Refusing to export an entire registry root.";

// "{home}\Desktop\RegistryBackups", home from USERPROFILE or HOMEDRIVE+HOMEPATH.
std::wstring backup_folder();
// backup_folder() (or `folder` when given), created with any missing parents;
// throws SystemError, or AppError when the folder or the folder holding it is
// a link or junction (backups are made only in a real folder).
std::wstring ensure_backup_folder(const std::wstring& folder = {});

// Whether ensure_backup_folder(folder) and a new file in it would succeed,
// creating nothing: throws as ensure_backup_folder would (a link, a file in
// the way), or SystemError when the folder (or, for a missing one, the
// nearest folder above it) does not let this process add to it.
void check_backup_folder(const std::wstring& folder = {});

// Begins the message of a backup that was written but failed the read-back check.
inline constexpr std::wstring_view UNVERIFIED_BACKUP_MESSAGE =
    L"The backup could not be verified: ";

// Exports the key with the system's reg tool into the backups folder (made
// as ensure_backup_folder makes it, and refused as it is), within limits, then reads the
// file back: a backup counts only when it is UTF-16 with its byte-order mark,
// starts with the .reg header, holds the section of exactly this key, when
// value_name exists in the key now, that value's line, and every value of the
// key with its exact type and bytes (a section the export wrote lossily is
// written again through the file's handle, exact_backup_bytes). A file that fails is
// removed. The file goes into `into_folder` (created and refused as the usual
// one is; empty: the usual backup folder). Returns the full path of the file;
// throws AppError with a readable message.
std::wstring export_registry_backup(std::wstring_view path_text,
                                    std::optional<std::wstring_view> value_name = std::nullopt,
                                    const ProcessLimits& limits = {},
                                    PathEnds ends = PathEnds::trimmed,
                                    const std::wstring& into_folder = {});

// "reg export KEY FILE /y" with the system's reg tool, within limits; throws
// AppError with the tool's message, or one naming the time limit.
void run_reg_export(const std::wstring& key_argument, const std::wstring& file_path,
                    const ProcessLimits& limits);
// The time stamp of backup file names, for now.
std::wstring backup_timestamp_now();
// Writes the bytes as a new backup file of the key (path_text names it
// exactly, long root name) in folder, under the name an export of the key
// made at that time stamp gets, and checks it as an export is checked. The
// full path of the file; a file that fails is removed (AppError).
std::wstring keep_verified_backup(const std::wstring& folder, std::wstring_view timestamp,
                                  std::wstring_view path_text, std::string_view bytes,
                                  std::optional<std::wstring_view> value_name,
                                  const ComputerRoots& roots = local_roots());

// The same, into a folder already held (a batch holds it once for all its files).
std::wstring keep_verified_backup(const HeldBackupFolder& folder, std::wstring_view timestamp,
                                  std::wstring_view path_text, std::string_view bytes,
                                  std::optional<std::wstring_view> value_name,
                                  const ComputerRoots& roots = local_roots());

// Writes a backup file of what one read of a key tree gave (read_key_tree:
// the key's section first), as this program's own exact writer wrote it
// (bytes: reg_file_bytes of the read), into the held folder under the name an
// export of the key made at that time stamp gets; reads it back through the
// file's handle and checks that the key's section holds every value as read
// (name, type and bytes) and, when value_name is among them, its line. No
// other read of the key is needed: the file is compared with the very read
// it was written from. The full path of the file; a file that fails is
// removed (AppError).
std::wstring keep_verified_backup_of_read(const HeldBackupFolder& folder,
                                          std::wstring_view timestamp, const RegFile& read,
                                          std::string_view bytes,
                                          std::optional<std::wstring_view> value_name);

// The checks above, on the bytes of a backup file; throws AppError with the reason.
void verify_backup_bytes(std::string_view bytes, std::wstring_view path_text,
                         std::optional<std::wstring_view> value_name,
                         PathEnds ends = PathEnds::trimmed,
                         const ComputerRoots& roots = local_roots());
// The checks above, on a file already written (read by its path); throws AppError.
void verify_backup_file(const std::wstring& file_path, std::wstring_view path_text,
                        std::optional<std::wstring_view> value_name,
                        PathEnds ends = PathEnds::trimmed,
                        const ComputerRoots& roots = local_roots());

// The system folder's reg.exe, by full path.
std::wstring system_reg_tool();

// A backup of the key and all its subkeys written by this program from what
// it reads through roots (for a computer the reg tool cannot reach), byte for
// byte as the reg tool exports it, into folder, then checked as an export is
// checked. The full path of the file; throws AppError.
std::wstring write_key_backup(std::wstring_view path_text,
                              std::optional<std::wstring_view> value_name, PathEnds ends,
                              const std::wstring& folder, const ComputerRoots& roots);

// Every byte of a file; throws SystemError.
std::string read_whole_file(const std::wstring& file_path);
