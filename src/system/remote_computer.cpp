#include "system/remote_computer.h"

#include "core/connection_texts.h"
#include "registry_data/backup_naming.h"
#include "system/backup_export.h"
#include "system/raw_value.h"
#include "system/system_error.h"

RemoteComputer::RemoteComputer(std::wstring_view name, const LocalComputerHooks&)
    : RemoteConnectionHolder(name), RootedComputer(connection.roots()) {}

std::wstring RemoteComputer::backups_folder_of(const std::wstring& folder) const {
    return file_in_folder(folder.empty() ? backup_folder() : folder,
                          make_safe_filename(connection.name()));
}

namespace {

// The one place where a failure of that computer's is read as the
// connection lost: the calls that change or read a value there.
template <typename Work>
auto through_the_connection(const ComputerConnection& connection, Work work) {
    try {
        return work();
    } catch (const SystemError& error) {
        if (means_connection_lost(error.code()))
            throw ConnectionLost(connection_lost_text(connection.name(), error.message()));
        throw;
    }
}

} // namespace

std::optional<StoredValue> RemoteComputer::read_value(const ValueTarget& target) {
    return through_the_connection(connection, [&] { return RootedComputer::read_value(target); });
}

void RemoteComputer::write_value(const ValueTarget& target, const StoredValue& value) {
    through_the_connection(connection, [&] { RootedComputer::write_value(target, value); });
}

void RemoteComputer::delete_value(const ValueTarget& target) {
    through_the_connection(connection, [&] { RootedComputer::delete_value(target); });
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
    // Read through the network: a front end runs it as long work.
    back_up_one_by_one(
        keys, written, [&](const KeyBackup& key, std::optional<std::wstring_view> value_name) {
            return write_key_backup(key.path, value_name, key.ends, into, connection.roots());
        });
}

void RemoteComputer::import_key(const std::wstring& path,
                                const std::vector<ImportedValue>& values) {
    through_the_connection(connection, [&] { import_values(path, values, connection.roots()); });
}

std::vector<WindowsNames> RemoteComputer::windows_names(const std::vector<StoredNames>& services,
                                                        bool with_descriptions) {
    std::vector<WindowsNames> names;
    names.reserve(services.size());
    for (const StoredNames& stored : services)
        names.push_back(windows_names_through(remote_names_cache_, stored, with_descriptions));
    return names;
}
