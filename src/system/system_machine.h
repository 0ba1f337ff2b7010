// The machine the change runner drives on Windows: the registry API, the
// system's reg tool for verified backups and imports, the service guard and
// the Service Control Manager.
#pragma once

#include "core/machine.h"
#include "system/child_process.h"
#include "system/service_snapshot.h"

#include <functional>
#include <memory>
#include <string>

struct SystemMachineHooks {
    std::function<bool()> is_admin;
    // Limits (and the waiter) of every reg tool run.
    std::function<ProcessLimits()> reg_tool_limits;
    // Imports a .reg file within limits; empty: the system's reg tool.
    std::function<void(const std::wstring& file, const ProcessLimits& limits)> import_reg_file;
    // Called while a service stop is waited for (the window keeps painting).
    std::function<void()> while_waiting;
    // The latest snapshot of the service scan (may give null), so that the
    // untouched start types cost about one enumeration; empty: none.
    std::function<std::shared_ptr<const ServiceSnapshot>()> service_snapshot;
    // Runs work that can take a while (the backups, the guard's reads, the
    // untouched start types, the service states, a restore's reads and
    // import) and returns when it ends,
    // rethrowing what it threw; empty: on the calling thread. The window runs
    // it on a thread of its own and keeps painting. The work calls no hook.
    std::function<void(const std::function<void()>& work)> run_long_work;
};

class SystemMachine : public Machine {
  public:
    explicit SystemMachine(SystemMachineHooks hooks) : hooks_(std::move(hooks)) {}

    bool is_admin() override;
    std::optional<StoredValue> read_value(const ValueTarget& target) override;
    std::vector<std::optional<StoredValue>>
    read_values_of_key(const std::wstring& path, PathEnds ends,
                       const std::vector<std::wstring>& names) override;
    bool key_exists(const std::wstring& path, PathEnds ends) override;
    void write_value(const ValueTarget& target, const StoredValue& value) override;
    void delete_value(const ValueTarget& target) override;
    void back_up_keys(const std::vector<KeyBackup>& keys, const std::wstring& folder,
                      const BackupWritten& written) override;
    std::vector<std::wstring> discard_backups(const std::vector<std::wstring>& files) override;
    void check_backups_folder(const std::wstring& folder) override;
    void import_key(const std::wstring& path, const std::vector<ImportedValue>& values) override;
    std::vector<ServiceWarning> service_warnings(const std::vector<StartChange>& changes) override;
    std::vector<std::optional<ServiceState>>
    service_states(const std::vector<std::wstring>& services) override;
    StopOutcome stop_service(const std::wstring& service, std::chrono::milliseconds limit,
                             const StopProgressCallback& progress, std::stop_token leave) override;
    ManagerOutcome set_start_type_through_manager(const std::wstring& service,
                                                  ManagerSetting setting,
                                                  std::uint32_t number) override;
    std::optional<ManagerStartType> start_type_in_manager(const std::wstring& service) override;
    std::vector<std::wstring> trigger_started(const std::vector<std::wstring>& services) override;
    std::optional<UntouchedSave>
    save_untouched_start_types_if_missing(const std::wstring& folder) override;

  private:
    ProcessLimits limits() const;
    void run_long_work(const std::function<void()>& work) const;
    bool back_up_services_at_once(const std::vector<KeyBackup>& keys, const std::wstring& folder,
                                  const BackupWritten& written);
    SystemMachineHooks hooks_;
};

// The program's own .reg text (without byte-order mark) that sets and removes
// exactly these values of one key; throws AppError for a name no line can carry.
std::wstring key_import_text(const std::wstring& key, const std::vector<ImportedValue>& values);
