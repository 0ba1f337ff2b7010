// Another computer, reached by name: the parts every computer shares
// (system/rooted_computer.h) through the connection's roots. The reg tool
// reaches this computer only, so a backup is written by this program from
// what it reads there, byte for byte as the tool would export it, and
// checked the same way; an import is writes through the connection. Its
// backups go into a folder of its name inside the backups folder. Its
// services key is not followed (the registry follows local keys only).
#pragma once

#include "system/computer_connection.h"
#include "system/indirect_strings.h"
#include "system/local_computer.h"
#include "system/manager_names.h"
#include "system/rooted_computer.h"

#include <string>
#include <string_view>

// Made first, so that the computer's roots exist when RootedComputer takes them.
struct RemoteConnectionHolder {
    explicit RemoteConnectionHolder(std::wstring_view name) : connection(name) {}
    ComputerConnection connection;
};

class RemoteComputer : private RemoteConnectionHolder, public RootedComputer {
  public:
    // Connects; throws AppError saying what failed and what to check there.
    // The hooks are this computer's, and none applies there: the rights are
    // asked there, and no backup or import runs the reg tool.
    RemoteComputer(std::wstring_view name, const LocalComputerHooks& hooks);

    const std::wstring& name() const noexcept { return connection.name(); }
    std::optional<std::wstring> remote_name() const override { return connection.name(); }
    // The backups of this computer: a folder of its name inside folder
    // (empty: the usual backups folder).
    std::wstring backups_folder_of(const std::wstring& folder) const override;

    // A value, its change and its removal; a failure that says the computer
    // stopped answering throws ConnectionLost.
    std::optional<StoredValue> read_value(const ValueTarget& target) override;
    void write_value(const ValueTarget& target, const StoredValue& value) override;
    void delete_value(const ValueTarget& target) override;

    // Whether this account may change the services key there.
    bool is_admin() override;
    void back_up_keys(const std::vector<KeyBackup>& keys, const std::wstring& folder,
                      const BackupWritten& written) override;
    void import_key(const std::wstring& path, const std::vector<ImportedValue>& values) override;

    // As that computer's Service Control Manager resolves them: its files
    // and its language, not this computer's.
    std::vector<WindowsNames> windows_names(const std::vector<StoredNames>& services,
                                            bool with_descriptions) override;

  private:
    ManagerNameSource manager_names_{connection.roots()};
    IndirectStringCache remote_names_cache_{
        [this](const StoredText& stored) { return manager_names_.text_of(stored); }};
};
