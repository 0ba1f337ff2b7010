#include "system/backup_export.h"

#include "system/raw_value.h"

#include "core/reparse_tags.h"
#include "system/backup_file.h"
#include "system/exact_backup.h"
#include "system/key_tree_read.h"
#include "core/backup_content_check.h"
#include "text/registry_name.h"
#include "system/held_backup_folder.h"
#include "registry_data/backup_naming.h"
#include "system/child_process.h"
#include "registry_data/errors.h"
#include "registry_data/reg_file.h"
#include "registry_data/reg_text_writer.h"
#include "system/registry_access.h"
#include "registry_data/registry_path.h"
#include "system/system_error.h"
#include "handles/unique_resource.h"
#include "text/unicode_text.h"

#include <windows.h>

#include <cstdint>
#include <ctime>
#include <optional>

namespace {

constexpr std::wstring_view EXPORT_FAILED_MESSAGE = L"Registry export failed.";

// Read afresh each time: the environment may change while the program runs.
std::wstring environment_variable(const wchar_t* name) {
    std::wstring value;
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    while (size > 0) {
        value.resize(size);
        DWORD length = GetEnvironmentVariableW(name, value.data(), size);
        if (length < size) {
            value.resize(length);
            return value;
        }
        size = length; // grew between the two calls
    }
    return {};
}

std::wstring without_trailing_separators(std::wstring path) {
    while (!path.empty() && (path.back() == L'\\' || path.back() == L'/'))
        path.pop_back();
    return path;
}

std::wstring home_folder() {
    std::wstring profile = environment_variable(L"USERPROFILE");
    if (!profile.empty())
        return profile;
    std::wstring drive = environment_variable(L"HOMEDRIVE");
    std::wstring path = environment_variable(L"HOMEPATH");
    // Half of the pair would name a folder relative to the current drive or folder.
    if (!drive.empty() && !path.empty())
        return drive + path;
    throw AppError(L"Cannot find the home folder: USERPROFILE is not set, nor are HOMEDRIVE and "
                   L"HOMEPATH.");
}

bool is_directory(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring parent_folder(const std::wstring& path) {
    size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos)
        return {};
    return without_trailing_separators(path.substr(0, cut));
}

void create_folder_tree(const std::wstring& path) {
    if (is_directory(path))
        return;
    std::wstring parent = parent_folder(path);
    if (!parent.empty())
        create_folder_tree(parent);
    if (CreateDirectoryW(path.c_str(), nullptr))
        return;
    DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS && is_directory(path))
        return; // made by someone else meanwhile
    throw_system_error(code, L"Could not create the folder " + path);
}

// The reparse tag of a folder, read as "Reparse Point Tags" (Microsoft Learn)
// says: FindFirstFileW's dwReserved0 when the attributes hold
// FILE_ATTRIBUTE_REPARSE_POINT, else GetFileInformationByHandleEx's
// FILE_ATTRIBUTE_TAG_INFO of the link itself. Nothing when the folder is no reparse point
// (or does not exist); 0 when it is one whose tag cannot be read.
std::optional<std::uint32_t> reparse_tag_of(const std::wstring& folder) {
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return std::nullopt;
    WIN32_FIND_DATAW found{};
    const unique_find find(FindFirstFileW(folder.c_str(), &found));
    if (find && (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && found.dwReserved0 != 0)
        return found.dwReserved0;
    // The link itself, not what it leads to: FileAttributeTagInfo gives the tag too.
    const unique_file link(
        CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    FILE_ATTRIBUTE_TAG_INFO tag_info{};
    if (link &&
        GetFileInformationByHandleEx(link.get(), FileAttributeTagInfo, &tag_info, sizeof(tag_info)))
        return tag_info.ReparseTag;
    return 0;
}

// Where a link leads: the final path of the folder, the link followed.
std::optional<std::wstring> link_destination(const std::wstring& folder) {
    const unique_file opened(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                         nullptr));
    if (!opened)
        return std::nullopt;
    return final_path_of(opened.get());
}

// A symbolic link, junction or mounted folder would send the backup somewhere
// else (perhaps into a folder only an administrator may write to, which this
// elevated program can). Other reparse points, such as OneDrive's cloud
// folders, keep the backup where it is asked to be.
void refuse_linked_folder(const std::wstring& folder) {
    const std::optional<std::uint32_t> tag = reparse_tag_of(folder);
    if (!tag || !reparse_tag_leads_elsewhere(*tag))
        return;
    const std::optional<std::wstring> destination = link_destination(folder);
    throw AppError(
        L"Backups are made only in a real folder, and " + folder + L" is a " +
        reparse_link_kind(*tag) +
        (destination ? L" that leads to " + *destination : std::wstring(L" that leads elsewhere")) +
        L". No backup was made. Replace it with a real folder to make backups.");
}

// The backups folder, made when missing, refused when it or the folder
// holding it is a link: checked before anything is created inside them.
std::wstring prepared_backup_folder(const std::wstring& folder) {
    refuse_linked_folder(parent_folder(folder));
    refuse_linked_folder(folder);
    create_folder_tree(folder);
    refuse_linked_folder(folder);
    return folder;
}

std::wstring export_failure_message(const ProcessResult& result) {
    std::wstring message = trim_white_space(result.standard_error);
    if (message.empty())
        message = trim_white_space(result.standard_output);
    if (message.empty())
        message = EXPORT_FAILED_MESSAGE;
    return message;
}

bool value_exists_now(std::wstring_view path_text, std::wstring_view value_name, PathEnds ends,
                      const ComputerRoots& roots) {
    try {
        return read_raw_value(path_text, value_name, ends, roots).has_value();
    } catch (const AppError&) {
        return false; // a key that cannot be read now has no line to insist on
    }
}

} // namespace

// By full path: a reg.exe beside the program or in the working folder is never run.
std::wstring system_reg_tool() {
    wchar_t folder[MAX_PATH + 1] = {};
    UINT length = GetSystemDirectoryW(folder, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH)
        throw_system_error(GetLastError(), L"Could not find the system folder");
    return std::wstring(folder, length) + L"\\reg.exe";
}

std::string read_whole_file(const std::wstring& file_path) {
    const unique_file file(CreateFileW(file_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        throw_system_error(GetLastError(), L"Could not open " + file_path);
    std::string bytes;
    char chunk[65536];
    DWORD count = 0;
    for (;;) {
        if (!ReadFile(file.get(), chunk, sizeof(chunk), &count, nullptr))
            throw_system_error(GetLastError(), L"Could not read " + file_path);
        if (count == 0)
            return bytes;
        bytes.append(chunk, count);
    }
}

void verify_backup_file(const std::wstring& file_path, std::wstring_view path_text,
                        std::optional<std::wstring_view> value_name, PathEnds ends,
                        const ComputerRoots& roots) {
    verify_backup_bytes(read_whole_file(file_path), path_text, value_name, ends, roots);
}

void verify_backup_bytes(std::string_view bytes, std::wstring_view path_text,
                         std::optional<std::wstring_view> value_name, PathEnds ends,
                         const ComputerRoots& roots) {
    RegistryLocation location = normalize_registry_path(path_text, ends);
    RegFile file = parse_reg_file_bytes(bytes);
    const RegFileSection* section = exported_section(file, location);
    if (!section)
        throw AppError(L"it holds no section [" +
                       long_root_key_name(location.root_short, location.subkey) + L"]");
    if (value_name && value_exists_now(path_text, *value_name, ends, roots) &&
        !find_value(*section, *value_name))
        throw AppError(L"the key's section holds no line " + reg_value_line_start(*value_name) +
                       L" for the value to be written");
}

std::wstring backup_folder() {
    return without_trailing_separators(home_folder()) + L"\\Desktop\\RegistryBackups";
}

std::wstring ensure_backup_folder(const std::wstring& folder) {
    return prepared_backup_folder(folder.empty() ? backup_folder() : folder);
}

void check_backup_folder(const std::wstring& folder_given) {
    const std::wstring folder = folder_given.empty() ? backup_folder() : folder_given;
    refuse_linked_folder(parent_folder(folder));
    refuse_linked_folder(folder);
    // The backups go into the folder, or the missing folders are made in the
    // nearest one that exists.
    std::wstring existing = folder;
    while (!existing.empty() && GetFileAttributesW(existing.c_str()) == INVALID_FILE_ATTRIBUTES)
        existing = parent_folder(existing);
    if (existing.empty())
        throw_system_error(ERROR_PATH_NOT_FOUND, L"Could not create the folder " + folder);
    if (!is_directory(existing)) // what making the folder would meet
        throw_system_error(ERROR_ALREADY_EXISTS, L"Could not create the folder " + existing);
    // Opening the folder for the right to add to it is the access check that
    // creating a file (or a folder) there makes, without creating anything.
    const bool folder_exists = existing == folder;
    const unique_file opened(
        CreateFileW(existing.c_str(), folder_exists ? FILE_ADD_FILE : FILE_ADD_SUBDIRECTORY,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!opened)
        throw_system_error(GetLastError(), folder_exists
                                               ? L"Could not create a backup file in " + existing
                                               : L"Could not create the folder " + folder);
}

void run_reg_export(const std::wstring& key_argument, const std::wstring& file_path,
                    const ProcessLimits& limits) {
    const std::wstring tool = system_reg_tool();
    // "/y": the file is ours to overwrite.
    ProcessResult result;
    try {
        result = run_process(tool, {tool, L"export", key_argument, file_path, L"/y"}, limits);
    } catch (const ProcessTimeout&) {
        throw AppError(L"The backup tool (reg export) did not finish within " +
                       time_limit_text(limits.time_limit) + L" and was stopped.");
    }
    if (result.exit_code != 0)
        throw AppError(export_failure_message(result));
}

std::wstring backup_timestamp_now() {
    return backup_timestamp(local_time_now());
}

namespace {

// A key whose name holds a line break is exported with its section line cut
// in two, which no reader (and no import) takes for that key: named as a
// backup written by this program names it, rather than by the line it cut.
std::optional<std::wstring> cut_key_reason(std::string_view bytes) {
    try {
        if (std::optional<std::wstring> key = key_cut_by_line_break(decode_reg_file_bytes(bytes)))
            return unwritable_name_message(L"the key path", *key);
    } catch (const AppError&) {
        // not even text: the check's own reason stands
    }
    return std::nullopt;
}

// A check's reason as the message of a backup that failed it: the key path
// cut by a line break named as such, without a final period.
AppError unverified_backup_error(std::string_view bytes, const AppError& error) {
    std::wstring reason = cut_key_reason(bytes).value_or(trim_white_space(error.message()));
    while (!reason.empty() && reason.back() == L'.')
        reason.pop_back();
    return AppError(std::wstring(UNVERIFIED_BACKUP_MESSAGE) + reason + L". The file was removed.");
}

// Checks the reserved file's contents and keeps it; a file that fails is removed.
std::wstring keep_if_verified(ReservedBackupFile& file, std::wstring_view path_text,
                              std::optional<std::wstring_view> value_name, PathEnds ends,
                              const ComputerRoots& roots = local_roots()) {
    const std::string bytes = file.read_back();
    try {
        verify_backup_bytes(bytes, path_text, value_name, ends, roots);
        // Every value's bytes; a value the export wrote lossily is written
        // exactly, through the same handle, and read back again.
        const std::vector<NamedStoredValue> now = values_to_compare(path_text, ends, roots);
        if (const std::optional<std::string> exact =
                exact_backup_bytes(bytes, path_text, ends, now)) {
            file.write(*exact);
            check_holds_key_exactly(file.read_back(), path_text, ends, now);
        }
    } catch (const AppError& error) {
        throw unverified_backup_error(bytes, error); // the reserved file is removed on the way out
    }
    file.keep();
    return file.path();
}

std::vector<NamedStoredValue> named_values_of(const RegFileSection& section) {
    std::vector<NamedStoredValue> values;
    values.reserve(section.values.size());
    for (const RegFileValue& value : section.values)
        values.push_back({value.name, StoredValue{value.type, value.data}});
    return values;
}

bool holds_value_named(const std::vector<NamedStoredValue>& values, std::wstring_view name) {
    for (const NamedStoredValue& value : values)
        if (same_registry_name(value.name, name))
            return true;
    return false;
}

std::wstring safe_backup_name(const RegistryLocation& location) {
    return key_backup_safe_name(location.root_short, location.subkey);
}

} // namespace

std::wstring keep_verified_backup(const std::wstring& folder, std::wstring_view timestamp,
                                  std::wstring_view path_text, std::string_view bytes,
                                  std::optional<std::wstring_view> value_name,
                                  const ComputerRoots& roots) {
    return keep_verified_backup(HeldBackupFolder(folder), timestamp, path_text, bytes, value_name,
                                roots);
}

std::wstring keep_verified_backup(const HeldBackupFolder& folder, std::wstring_view timestamp,
                                  std::wstring_view path_text, std::string_view bytes,
                                  std::optional<std::wstring_view> value_name,
                                  const ComputerRoots& roots) {
    const RegistryLocation location = normalize_registry_path(path_text, PathEnds::exact);
    ReservedBackupFile file(folder, safe_backup_name(location), timestamp);
    file.write(bytes);
    return keep_if_verified(file, path_text, value_name, PathEnds::exact, roots);
}

std::wstring keep_verified_backup_of_read(const HeldBackupFolder& folder,
                                          std::wstring_view timestamp, const RegFile& read,
                                          std::string_view bytes,
                                          std::optional<std::wstring_view> value_name) {
    if (read.sections.empty())
        throw AppError(L"Nothing was read to back up.");
    const std::wstring& key = read.sections.front().key;
    const std::vector<NamedStoredValue> now = named_values_of(read.sections.front());
    const RegistryLocation location = normalize_registry_path(key, PathEnds::exact);
    ReservedBackupFile file(folder, safe_backup_name(location), timestamp);
    file.write(bytes);
    // Read back through the same handle and parsed once: the key's section
    // must hold every value as it was read, name, type and bytes.
    const std::string written = file.read_back();
    try {
        const RegFile parsed = parse_reg_file_bytes(written);
        const RegFileSection* section = exported_section(parsed, location);
        if (!section)
            throw AppError(L"it holds no section [" + key + L"]");
        if (value_name && holds_value_named(now, *value_name) && !find_value(*section, *value_name))
            throw AppError(L"the key's section holds no line " + reg_value_line_start(*value_name) +
                           L" for the value to be written");
        if (const std::vector<BackupValueMismatch> mismatches =
                backup_content_mismatches(*section, now);
            !mismatches.empty())
            throw AppError(L"it does not hold the key's data exactly: " +
                           backup_mismatch_text(mismatches));
    } catch (const AppError& error) {
        throw unverified_backup_error(written, error);
    }
    file.keep();
    return file.path();
}

std::wstring export_registry_backup(std::wstring_view path_text,
                                    std::optional<std::wstring_view> value_name,
                                    const ProcessLimits& limits, PathEnds ends,
                                    const std::wstring& into_folder) {
    RegistryLocation location = normalize_registry_path(path_text, ends);
    if (location.subkey.empty())
        throw ValidationError(std::wstring(ROOT_EXPORT_MESSAGE));

    const std::wstring folder =
        prepared_backup_folder(into_folder.empty() ? backup_folder() : into_folder);
    // The reg tool writes by path: the folder is held meanwhile, and what it
    // wrote is opened again and read through a handle that is checked to be
    // inside the held folder, so that a swap during the export is refused.
    const HeldBackupFolder held(folder);
    ReservedBackupFile file(held, safe_backup_name(location), backup_timestamp_now());
    file.let_another_write();
    run_reg_export(location.root_short + L"\\" + location.subkey, file.path(), limits);
    try {
        file.open_after_another_wrote();
    } catch (const SystemError& error) {
        // The tool said it wrote the file, and there is none to read (a swap
        // of the folder is refused as such, not here).
        throw AppError(std::wstring(UNVERIFIED_BACKUP_MESSAGE) + error.message());
    }
    return keep_if_verified(file, path_text, value_name, ends);
}

std::wstring write_key_backup(std::wstring_view path_text,
                              std::optional<std::wstring_view> value_name, PathEnds ends,
                              const std::wstring& folder, const ComputerRoots& roots) {
    const RegistryLocation location = normalize_registry_path(path_text, ends);
    if (location.subkey.empty())
        throw ValidationError(std::wstring(ROOT_EXPORT_MESSAGE));
    const std::optional<RegFile> file =
        read_key_tree(root_key_handle(location.root, roots), location.root_short, location.subkey);
    if (!file)
        throw_system_error(ERROR_FILE_NOT_FOUND);
    return keep_verified_backup(prepared_backup_folder(folder.empty() ? backup_folder() : folder),
                                backup_timestamp_now(),
                                long_root_key_name(location.root_short, location.subkey),
                                reg_file_bytes(*file), value_name, roots);
}
