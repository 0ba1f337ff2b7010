// The machine the change runner drives on Windows: the registry API, the
// system's reg tool for verified backups and imports, the service guard and
// the Service Control Manager.
#pragma once

#include "core/computer.h"
#include "system/child_process.h"
#include "system/computer_roots.h"
#include "system/kept_registry_keys.h"
#include "system/kept_service_manager.h"
#include "system/indirect_strings.h"
#include "system/service_snapshot.h"
#include "system/services_key_watch.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// What the operating system decides and a test cannot, and the limits tests shorten.
struct LocalComputerHooks {
    std::function<bool()> is_admin;
    // Imports a .reg file within limits; empty: the system's reg tool.
    std::function<void(const std::wstring& file, const ProcessLimits& limits)> import_reg_file;
    // How long the reg tool may run.
    std::chrono::milliseconds reg_tool_time_limit = REG_TOOL_TIME_LIMIT;
};

class LocalComputer : public Computer {
  public:
    explicit LocalComputer(LocalComputerHooks hooks)
        : hooks_(std::move(hooks)), roots_(local_roots()) {
        roots_.kept_manager = &kept_manager_;
    }

    // The Service Control Manager is opened once for the whole command.
    std::unique_ptr<CommandHold> hold_for_command() override;
    // How many times this computer opened its Service Control Manager.
    std::size_t service_manager_opens() const { return kept_manager_.opens(); }

    bool is_admin() override;
    std::optional<StoredValue> read_value(const ValueTarget& target) override;
    std::vector<std::optional<std::optional<StoredValue>>>
    read_values(const std::vector<ValueTarget>& targets) override;
    std::vector<std::optional<StoredValue>>
    read_values_of_key(const std::wstring& path, PathEnds ends,
                       const std::vector<std::wstring>& names) override;
    StoredValue read_existing_value(const ValueTarget& target) override;
    bool key_exists(const std::wstring& path, PathEnds ends) override;
    std::optional<std::vector<NamedStoredValue>> values_of_key(const std::wstring& path,
                                                               PathEnds ends) override;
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
    std::optional<StartTypeExtras> start_type_extras(const std::wstring& service) override;
    std::vector<std::optional<std::uint32_t>>
    start_types_in_manager(const std::vector<std::wstring>& services) override;
    std::vector<std::optional<bool>>
    delayed_starts_in_manager(const std::vector<std::wstring>& services) override;
    std::vector<ServiceCommandFacts>
    service_command_facts(const std::vector<std::wstring>& services, bool with_dependents) override;
    ServiceStepOutcome pause_or_resume_service(const std::wstring& service, bool pause,
                                               std::chrono::milliseconds limit) override;
    ServiceStepOutcome start_service(const std::wstring& service, std::chrono::milliseconds limit,
                                     const StopProgressCallback& progress,
                                     std::stop_token leave) override;
    std::optional<ServiceDetails> service_details(const std::wstring& service) override;
    std::optional<UntouchedSave>
    save_untouched_start_types_if_missing(const std::wstring& folder) override;
    SavedStartTypes save_all_start_types(const std::wstring& folder) override;
    std::optional<std::vector<ServiceMatch>> find_services(const std::wstring& query,
                                                           std::stop_token stop) override;
    void warm_up_service_listing(std::stop_token stop) override;
    bool follow_service_changes(std::function<void()> changed) override;
    void stop_following_service_changes() override;
    RegistryNameMap<unsigned long> all_service_states() override;
    RegistryNameMap<ManagerListing> all_listed_services() override;
    std::vector<std::optional<InEffectFacts>>
    in_effect_facts(const std::vector<std::wstring>& services) override;
    std::vector<CurrentStartType> current_start_types() override;
    std::vector<CurrentStartType>
    start_types_of(const std::vector<std::wstring>& services) override;
    void wait_with(ComputerWaiting waiting) override { waiting_ = std::move(waiting); }
    // Through RegLoadMUIStringW and SHLoadIndirectString, once per reference.
    std::vector<WindowsNames> windows_names(const std::vector<StoredNames>& services,
                                            bool with_descriptions) override;

    // True once a listing has been kept for the next one.
    bool has_service_listing() const;

  protected:
    // Reads and writes through other roots. The backups and imports still run
    // this computer's reg tool, so a computer reached by name must replace
    // them before it is handed to a runner.
    LocalComputer(LocalComputerHooks hooks, const ComputerRoots& roots)
        : hooks_(std::move(hooks)), roots_(roots) {
        roots_.kept_manager = &kept_manager_;
    }

    // One listing of the services key that reads again only what `previous`
    // (may be null) cannot vouch for; tests replace it to watch or script it.
    virtual std::optional<SnapshotScanResult>
    scan_since(const std::wstring& query, std::shared_ptr<const ServiceSnapshot> previous,
               std::stop_token stop);

    // Backs up each key in turn with `write_one` (given the key and the value
    // about to change; returns the verified file), as long work that keeps the
    // front end alive, telling each file; throws BackupFailed for the first
    // key that fails.
    using KeyBackupWriter = std::function<std::wstring(
        const KeyBackup& key, std::optional<std::wstring_view> value_name)>;
    void back_up_one_by_one(const std::vector<KeyBackup>& keys, const BackupWritten& written,
                            const KeyBackupWriter& write_one) const;

  private:
    ProcessLimits limits() const;
    // Keeps the front end alive between the looks at a service waited for.
    StopProgressCallback waiting(const StopProgressCallback& progress) const;
    void run_long_work(const std::function<void()>& work) const;
    bool back_up_services_at_once(const std::vector<KeyBackup>& keys, const std::wstring& folder,
                                  const BackupWritten& written);
    // The newest listing's snapshot; listings run on worker threads.
    std::shared_ptr<const ServiceSnapshot> kept_listing() const;
    // quiet_mark: the watch's mark taken before the listing began reading.
    void keep_listing(std::shared_ptr<const ServiceSnapshot> snapshot,
                      std::optional<std::uint64_t> quiet_mark = std::nullopt);
    // The kept listing when the watch vouches that nothing changed since it
    // was read; null otherwise.
    std::shared_ptr<const ServiceSnapshot> kept_listing_if_current() const;
    std::optional<std::uint64_t> watch_quiet_mark() const;

    // First, so that it outlives everything that reaches it through roots_.
    KeptServiceManager kept_manager_;
    // Keys read during one command, kept open while it holds them.
    KeptRegistryKeys kept_keys_;
    LocalComputerHooks hooks_;
    ComputerRoots roots_;
    ComputerWaiting waiting_;
    mutable std::mutex listing_mutex_;
    std::shared_ptr<const ServiceSnapshot> listing_;
    std::optional<std::uint64_t> listing_quiet_mark_;
    std::unique_ptr<ServicesKeyWatch> watch_;
    IndirectStringCache names_cache_{
        [this](const StoredText& stored) { return load_windows_text(roots_, stored); }};
};

// The program's own .reg text (without byte-order mark) that sets and removes
// exactly these values of one key; throws AppError for a name no line can carry.
std::wstring key_import_text(const std::wstring& key, const std::vector<ImportedValue>& values);
