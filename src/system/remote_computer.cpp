#include "system/remote_computer.h"

#include "core/connection_texts.h"
#include "registry_data/backup_naming.h"
#include "system/backup_export.h"
#include "system/raw_value.h"
#include "system/system_error.h"

RemoteComputer::RemoteComputer(std::wstring_view name, LocalComputerHooks hooks)
    : RemoteConnectionHolder(name), LocalComputer(std::move(hooks), connection.roots()) {}

std::wstring RemoteComputer::backups_folder_of(const std::wstring& folder) const {
    return file_in_folder(folder.empty() ? backup_folder() : folder,
                          make_safe_filename(connection.name()));
}

template <typename Work> auto RemoteComputer::through_the_connection(Work work) {
    try {
        return work();
    } catch (const SystemError& error) {
        if (means_connection_lost(error.code()))
            throw ConnectionLost(connection_lost_text(connection.name(), error.message()));
        throw;
    }
}

std::optional<StoredValue> RemoteComputer::read_value(const ValueTarget& target) {
    return through_the_connection([&] { return LocalComputer::read_value(target); });
}

void RemoteComputer::write_value(const ValueTarget& target, const StoredValue& value) {
    through_the_connection([&] { LocalComputer::write_value(target, value); });
}

void RemoteComputer::delete_value(const ValueTarget& target) {
    through_the_connection([&] { LocalComputer::delete_value(target); });
}

bool RemoteComputer::is_admin() {
    try {
        open_services_key(connection.roots(), KEY_SET_VALUE);
        return true;
    } catch (const SystemError&) {
        return false; // the runner then says that administrator rights are needed there
    }
}

void RemoteComputer::back_up_keys(const std::vector<KeyBackup>& keys, const std::wstring& folder,
                                  const BackupWritten& written) {
    const std::wstring into = backups_folder_of(folder);
    // Read through the network: as long work, so that a window keeps painting.
    back_up_one_by_one(
        keys, written, [&](const KeyBackup& key, std::optional<std::wstring_view> value_name) {
            return write_key_backup(key.path, value_name, key.ends, into, connection.roots());
        });
}

void RemoteComputer::check_backups_folder(const std::wstring& folder) {
    LocalComputer::check_backups_folder(backups_folder_of(folder));
}

void RemoteComputer::import_key(const std::wstring& path,
                                const std::vector<ImportedValue>& values) {
    through_the_connection([&] { import_values(path, values, connection.roots()); });
}

std::optional<UntouchedSave>
RemoteComputer::save_untouched_start_types_if_missing(const std::wstring& folder) {
    return LocalComputer::save_untouched_start_types_if_missing(backups_folder_of(folder));
}

SavedStartTypes RemoteComputer::save_all_start_types(const std::wstring& folder) {
    return LocalComputer::save_all_start_types(backups_folder_of(folder));
}

std::vector<WindowsNames> RemoteComputer::windows_names(const std::vector<StoredNames>& services,
                                                        bool with_descriptions) {
    std::vector<WindowsNames> names;
    names.reserve(services.size());
    for (const StoredNames& stored : services)
        names.push_back(windows_names_through(remote_names_cache_, stored, with_descriptions));
    return names;
}
