// What every computer the program reaches through Windows shares: its
// registry values, its Service Control Manager, the listing of its services
// key and the facts of its services, all through the roots it is reached by
// (system/computer_roots.h), and the backups folder's upkeep. Which computer
// it is, how its backups are written and its imports made, how Windows'
// names are resolved and whether its services key can be followed are each
// computer's own (LocalComputer, RemoteComputer).
#pragma once

#include "core/computer.h"
#include "system/computer_roots.h"
#include "system/kept_registry_keys.h"
#include "system/kept_service_manager.h"
#include "system/service_snapshot.h"
#include "system/services_key_watch.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class RootedComputer : public Computer {
  public:
    // The Service Control Manager is opened once for the whole command.
    std::unique_ptr<CommandHold> hold_for_command() override;
    // How many times this computer opened its Service Control Manager.
    std::size_t service_manager_opens() const { return kept_manager_.opens(); }
    // True once a listing has been kept for the next one.
    bool has_service_listing() const;

    std::optional<StoredValue> read_value(const ValueTarget& target) override;
    // Many targets that follow one another in one key are read in one pass.
    std::vector<std::optional<std::optional<StoredValue>>>
    read_values(const std::vector<ValueTarget>& targets) override;
    StoredValue read_existing_value(const ValueTarget& target) override;
    bool key_exists(const std::wstring& path, PathEnds ends) override;
    std::optional<std::vector<NamedStoredValue>> values_of_key(const std::wstring& path,
                                                               PathEnds ends) override;
    void write_value(const ValueTarget& target, const StoredValue& value) override;
    void delete_value(const ValueTarget& target) override;

    // Into backups_folder_of(folder): each computer's backups in its own place.
    std::vector<std::wstring> discard_backups(const std::vector<std::wstring>& files) override;
    void check_backups_folder(const std::wstring& folder) override;
    std::optional<UntouchedSave>
    save_untouched_start_types_if_missing(const std::wstring& folder) override;
    SavedStartTypes save_all_start_types(const std::wstring& folder) override;

    RegistryNameMap<unsigned long> all_service_states() override;
    RegistryNameMap<ManagerListing> all_listed_services() override;
    std::vector<std::optional<InEffectFacts>>
    in_effect_facts(const std::vector<std::wstring>& services) override;
    std::vector<ServiceCommandFacts>
    service_command_facts(const std::vector<std::wstring>& services, bool with_dependents) override;
    StopOutcome stop_service(const std::wstring& service, std::chrono::milliseconds limit,
                             const StopProgressCallback& progress, std::stop_token leave) override;
    ServiceStepOutcome start_service(const std::wstring& service, std::chrono::milliseconds limit,
                                     const StopProgressCallback& progress,
                                     std::stop_token leave) override;
    ServiceStepOutcome pause_or_resume_service(const std::wstring& service, bool pause,
                                               std::chrono::milliseconds limit,
                                               const StopProgressCallback& progress) override;
    ManagerOutcome set_start_type_through_manager(const std::wstring& service,
                                                  ManagerSetting setting,
                                                  std::uint32_t number) override;
    std::vector<std::optional<ManagerStartType>>
    start_types_in_manager(const std::vector<std::wstring>& services,
                           UnaskedService unasked) override;
    std::optional<ServiceDetails> service_details(const std::wstring& service) override;

    std::optional<std::vector<ServiceMatch>> find_services(const std::wstring& query,
                                                           std::stop_token stop) override;
    void warm_up_service_listing(std::stop_token stop) override;
    void stop_following_service_changes() override;
    std::vector<CurrentStartType>
    start_types(const std::optional<std::vector<std::wstring>>& services) override;
    std::optional<StartTypeExtras> start_type_extras(const std::wstring& service) override;
    std::vector<std::wstring> trigger_started(const std::vector<std::wstring>& services) override;
    std::vector<ServiceWarning> service_warnings(const std::vector<StartChange>& changes) override;

  protected:
    explicit RootedComputer(const ComputerRoots& roots) : roots_(roots) {
        roots_.kept_manager = &kept_manager_;
    }

    const ComputerRoots& roots() const noexcept { return roots_; }

    // Follows the services key through the roots (a key of this computer's).
    void follow_through_roots(std::function<void()> changed);

    // One listing of the services key that reads again only what `previous`
    // (may be null) cannot vouch for; tests replace it to watch or script it.
    virtual std::optional<SnapshotScanResult>
    scan_since(const std::wstring& query, std::shared_ptr<const ServiceSnapshot> previous,
               std::stop_token stop);

    // Backs up each key in turn with `write_one` (given the key and the value
    // about to change; returns the verified file), telling each file; throws
    // BackupFailed for the first key that fails.
    using KeyBackupWriter = std::function<std::wstring(
        const KeyBackup& key, std::optional<std::wstring_view> value_name)>;
    static void back_up_one_by_one(const std::vector<KeyBackup>& keys, const BackupWritten& written,
                                   const KeyBackupWriter& write_one);

  private:
    // The values of targets[first, end), all of one key, into `values`:
    // nothing at all when the key does not exist or cannot be read.
    void read_values_in_one_pass(const std::vector<ValueTarget>& targets, size_t first, size_t end,
                                 std::vector<std::optional<std::optional<StoredValue>>>& values);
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
    ComputerRoots roots_;
    mutable std::mutex listing_mutex_;
    std::shared_ptr<const ServiceSnapshot> listing_;
    std::optional<std::uint64_t> listing_quiet_mark_;
    std::unique_ptr<ServicesKeyWatch> watch_;
};
