// This computer: the parts every computer shares (system/rooted_computer.h)
// reached through this computer's own roots, verified backups and imports
// through the system's reg tool, the watch on the services key, and
// Windows' names resolved by this computer's files.
#pragma once

#include "system/child_process.h"
#include "system/indirect_strings.h"
#include "system/rooted_computer.h"

#include <functional>
#include <string>

// What the operating system decides and a test cannot, and the limits tests shorten.
struct LocalComputerHooks {
    std::function<bool()> is_admin;
    // Imports a .reg file within limits; empty: the system's reg tool.
    std::function<void(const std::wstring& file, const ProcessLimits& limits)> import_reg_file;
    // How long the reg tool may run.
    std::chrono::milliseconds reg_tool_time_limit = REG_TOOL_TIME_LIMIT;
};

class LocalComputer : public RootedComputer {
  public:
    explicit LocalComputer(LocalComputerHooks hooks)
        : RootedComputer(local_roots()), hooks_(std::move(hooks)) {}

    bool is_admin() override;
    void back_up_keys(const std::vector<KeyBackup>& keys, const std::wstring& folder,
                      const BackupWritten& written) override;
    void import_key(const std::wstring& path, const std::vector<ImportedValue>& values) override;
    bool follow_service_changes(std::function<void()> changed) override;
    // Through RegLoadMUIStringW and SHLoadIndirectString, once per reference.
    std::vector<WindowsNames> windows_names(const std::vector<StoredNames>& services,
                                            bool with_descriptions) override;

  private:
    ProcessLimits limits() const;
    bool back_up_services_at_once(const std::vector<KeyBackup>& keys, const std::wstring& folder,
                                  const BackupWritten& written);

    LocalComputerHooks hooks_;
    IndirectStringCache names_cache_{
        [this](const StoredText& stored) { return load_windows_text(roots(), stored); }};
};

// The program's own .reg text (without byte-order mark) that sets and removes
// exactly these values of one key; throws AppError for a name no line can carry.
std::wstring key_import_text(const std::wstring& key, const std::vector<ImportedValue>& values);
