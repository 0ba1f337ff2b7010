// A computer as a front end uses it: the same computer, with the calls that
// can take a while run the front end's way, so that a window keeps painting
// and takes a close while the computer works. The computer itself knows
// nothing of front ends; a console uses its computer as it is.
#pragma once

#include "core/computer.h"

#include <functional>
#include <thread>

// How a person's front end stays alive while the computer works; empty
// members: the work runs on the calling thread.
struct ComputerWaiting {
    // Runs work that can take a while (backups, the guard's reads, imports,
    // the service states, many values) and returns when it ends, rethrowing
    // what it threw. The work calls nothing of the front end.
    std::function<void(const std::function<void()>& work)> run_long_work;
    // Called between the looks at a service whose start or stop is waited for.
    std::function<void()> while_waiting;
};

class WaitingComputer : public Computer {
  public:
    // Made on the front end's thread: only calls made there are run its way
    // (a search worker's calls run as they are). `computer` outlives this.
    WaitingComputer(Computer& computer, ComputerWaiting waiting);

    Computer& inner() const noexcept { return computer_; }

    std::optional<StoredValue> read_value(const ValueTarget& target) override;
    // Two or more: long work.
    std::vector<std::optional<std::optional<StoredValue>>>
    read_values(const std::vector<ValueTarget>& targets) override;
    StoredValue read_existing_value(const ValueTarget& target) override;
    bool key_exists(const std::wstring& path, PathEnds ends) override;
    std::optional<std::vector<NamedStoredValue>> values_of_key(const std::wstring& path,
                                                               PathEnds ends) override;
    void write_value(const ValueTarget& target, const StoredValue& value) override;
    void delete_value(const ValueTarget& target) override;

    std::wstring backups_folder_of(const std::wstring& folder) const override;
    // The backups run as long work; each verified file is then told on the
    // calling thread, in order. When telling one throws (a cancel), the files
    // not told are removed and what it threw goes on.
    void back_up_keys(const std::vector<KeyBackup>& keys, const std::wstring& folder,
                      const BackupWritten& written) override;
    std::vector<std::wstring> discard_backups(const std::vector<std::wstring>& files) override;
    void check_backups_folder(const std::wstring& folder) override;
    void import_key(const std::wstring& path, const std::vector<ImportedValue>& values) override;
    std::optional<UntouchedSave>
    save_untouched_start_types_if_missing(const std::wstring& folder) override;
    SavedStartTypes save_all_start_types(const std::wstring& folder) override;

    std::unique_ptr<CommandHold> hold_for_command() override;
    RegistryNameMap<unsigned long> all_service_states() override;
    RegistryNameMap<ManagerListing> all_listed_services() override;
    std::vector<std::optional<InEffectFacts>>
    in_effect_facts(const std::vector<std::wstring>& services) override;
    std::vector<ServiceCommandFacts>
    service_command_facts(const std::vector<std::wstring>& services, bool with_dependents) override;
    // The waits call while_waiting after each progress.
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
    bool follow_service_changes(std::function<void()> changed) override;
    void stop_following_service_changes() override;
    std::vector<CurrentStartType>
    start_types(const std::optional<std::vector<std::wstring>>& services) override;
    std::vector<WindowsNames> windows_names(const std::vector<StoredNames>& services,
                                            bool with_descriptions) override;
    std::optional<StartTypeExtras> start_type_extras(const std::wstring& service) override;
    std::vector<std::wstring> trigger_started(const std::vector<std::wstring>& services) override;
    std::vector<ServiceWarning> service_warnings(const std::vector<StartChange>& changes) override;

    std::optional<std::wstring> remote_name() const override;
    bool is_admin() override;

  private:
    // Runs `work` as long work on the front end's thread, as it is elsewhere.
    void run_long(const std::function<void()>& work) const;
    template <typename Work> auto long_call(Work work) const;
    StopProgressCallback waiting_after(const StopProgressCallback& progress) const;

    Computer& computer_;
    ComputerWaiting waiting_;
    std::thread::id front_end_thread_;
};
