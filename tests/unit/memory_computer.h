// A computer held in memory and a front end that answers from a script: the
// change runner driven without Windows, every step recorded in one journal.
#pragma once

#include "core/change_runner.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class MemoryComputer : public Computer {
  public:
    struct Key {
        std::wstring path;
        std::vector<std::pair<std::wstring, StoredValue>> values;
    };

    // What happened, in order: "backup KEY", "discard FILE", "write KEY\NAME",
    // "delete KEY\NAME", "import KEY", "save untouched" (" into FOLDER" when given),
    // "stop SERVICE", "manager SERVICE start N" / "manager SERVICE delayed N" (a
    // setting taken).
    std::vector<std::wstring> journal;

    bool admin = true;
    // Another computer by this name; nothing: this computer.
    std::optional<std::wstring> name;
    // After this many writes the computer stops answering: every later write
    // throws ConnectionLost.
    std::optional<size_t> writes_before_connection_lost;
    std::set<std::wstring> failing_backups;    // key paths whose backup fails
    std::set<std::wstring> failing_writes;     // "KEY\NAME" whose write fails
    std::set<std::wstring> misreported_writes; // "KEY\NAME" that keep their old data
    bool guard_fails = false;
    bool states_fail = false;
    std::map<std::wstring, std::vector<std::wstring>> warnings; // service -> reasons
    std::map<std::wstring, ServiceState> states;
    bool untouched_saved = false;
    // Runs once the backups are made, as another program writing meanwhile would.
    std::function<void(MemoryComputer&)> after_backups;
    // Why backups cannot be made in the folder; nothing: they can.
    std::optional<std::wstring> folder_refusal;
    // The Service Control Manager: the services it knows and what it uses for
    // each. Unless refused, a setting it takes is written to the registry too.
    std::map<std::wstring, ManagerStartType> manager;
    std::map<std::wstring, std::wstring> manager_refuses;         // service -> reason
    std::map<std::wstring, std::wstring> manager_refuses_delayed; // service -> reason
    // service -> the error the manager answers every setting with, told as
    // the real manager tells it (ERROR_ACCESS_DENIED 5, ERROR_INVALID_PARAMETER 87).
    std::map<std::wstring, std::uint32_t> manager_errors;
    // The manager's own refusal of Boot and System for a service that is not
    // a driver (its Type has none of the driver bits 0x0F), error 87.
    bool manager_takes_boot_only_for_drivers = false;
    // Services whose setting it says it took (the registry changes) but keeps using the old.
    std::set<std::wstring> manager_misreports;
    // Value names the manager drops from a service's key whenever it takes a
    // setting, as Wine's drops a Description written straight into the key.
    std::set<std::wstring> manager_drops;
    // Runs after each write straight into the registry, as another hand
    // changing the key at the same moment would.
    std::function<void(MemoryComputer&, const ValueTarget&)> after_each_write;
    std::set<std::wstring> triggered;                  // services with start triggers
    std::map<std::wstring, std::uint32_t> process_ids; // of running services
    // References Windows can resolve here, and their texts; any other reference
    // cannot be. Each one asked of "Windows" is counted in resolutions.
    std::map<std::wstring, std::wstring> resolvable;
    std::map<std::wstring, size_t> resolutions;

    // A per-user template and one instance of it, as Windows keeps them
    // ("Per-user services in Windows 10 and Windows Server", Microsoft Learn):
    // the template's Type 0x60 (shared process, SERVICE_USER_SERVICE), the
    // instance's "TEMPLATE_SUFFIX" with Type 0xE0 (also
    // SERVICE_USERSERVICE_INSTANCE), both Start `start` and known to the
    // manager, which refuses the instance with error 87.
    void add_per_user_service(const std::wstring& template_name, const std::wstring& instance,
                              std::uint32_t start);
    void set(const std::wstring& path, const std::wstring& name, StoredValue value);
    void set_dword(const std::wstring& path, const std::wstring& name, std::uint32_t number) {
        set(path, name, dword_value(number));
    }
    std::optional<StoredValue> value(const std::wstring& path, const std::wstring& name) const;
    // The journal entries that changed something (writes, deletes, imports).
    std::vector<std::wstring> writes() const;
    std::vector<std::wstring> backups() const;

    std::optional<std::wstring> remote_name() const override { return name; }
    bool is_admin() override { return admin; }
    std::optional<StoredValue> read_value(const ValueTarget& target) override;
    bool key_exists(const std::wstring& path, PathEnds ends) override;
    std::optional<std::vector<NamedStoredValue>> values_of_key(const std::wstring& path,
                                                               PathEnds ends) override;
    StoredValue read_existing_value(const ValueTarget& target) override;
    void write_value(const ValueTarget& target, const StoredValue& value) override;
    void delete_value(const ValueTarget& target) override;
    void back_up_keys(const std::vector<KeyBackup>& keys, const std::wstring& folder,
                      const BackupWritten& written) override;
    std::vector<std::wstring> discard_backups(const std::vector<std::wstring>& files) override;
    void check_backups_folder(const std::wstring& folder) override;
    void import_key(const std::wstring& path, const std::vector<ImportedValue>& values) override;
    std::vector<ServiceWarning> service_warnings(const std::vector<StartChange>& changes) override;
    StopOutcome stop_service(const std::wstring& service, std::chrono::milliseconds limit,
                             const StopProgressCallback& progress, std::stop_token leave) override;
    ManagerOutcome set_start_type_through_manager(const std::wstring& service,
                                                  ManagerSetting setting,
                                                  std::uint32_t number) override;
    // The manager above; every service can be asked.
    std::vector<std::optional<ManagerStartType>>
    start_types_in_manager(const std::vector<std::wstring>& services,
                           UnaskedService unasked) override;
    std::vector<std::wstring> trigger_started(const std::vector<std::wstring>& services) override;
    std::optional<StartTypeExtras> start_type_extras(const std::wstring& service) override;
    // From the key's values, the links of every service key, the states
    // above and process_ids.
    std::optional<ServiceDetails> service_details(const std::wstring& service) override;
    // The states above, and the warnings as the dependents' reasons.
    std::vector<ServiceCommandFacts>
    service_command_facts(const std::vector<std::wstring>& services, bool with_dependents) override;
    ServiceStepOutcome start_service(const std::wstring& service, std::chrono::milliseconds limit,
                                     const StopProgressCallback& progress,
                                     std::stop_token leave) override;
    // "save all" (" into FOLDER") in the journal.
    SavedStartTypes save_all_start_types(const std::wstring& folder) override;
    // The services are the keys under the services path; the query matches
    // a key name that holds it (already folded by the caller).
    std::optional<std::vector<ServiceMatch>> find_services(const std::wstring& query,
                                                           std::stop_token stop) override;
    void warm_up_service_listing(std::stop_token) override {}
    RegistryNameMap<unsigned long> all_service_states() override;
    std::vector<CurrentStartType>
    start_types(const std::optional<std::vector<std::wstring>>& services) override;
    // Through a cache by reference, as the computers of Windows resolve.
    std::vector<WindowsNames> windows_names(const std::vector<StoredNames>& services,
                                            bool with_descriptions) override;
    std::optional<UntouchedSave>
    save_untouched_start_types_if_missing(const std::wstring& folder) override;

  private:
    std::vector<CurrentStartType> every_start_type() const;
    std::wstring display_name_of(const std::wstring& service) const; // as stored
    Key* find_key(const std::wstring& path);
    const Key* find_key(const std::wstring& path) const;
    std::vector<Key> keys_;
    // Windows' texts by reference, made on first use for this computer; a
    // computer assigned to this one (a test starting a case afresh) makes its
    // own again, since the cache asks the computer it belongs to.
    struct NamesCache {
        std::unique_ptr<IndirectStringCache> cache;
        NamesCache() = default;
        NamesCache(NamesCache&&) noexcept {}
        NamesCache& operator=(NamesCache&&) noexcept {
            cache.reset();
            return *this;
        }
    };
    IndirectStringCache& names_cache();
    NamesCache names_cache_;
};

struct Question {
    QuestionKind kind;
    std::wstring title;
    std::wstring text;
};

class ScriptedFrontEnd : public ChangeFrontEnd {
  public:
    // Answers in order; a question past the end is answered No.
    std::vector<bool> answers;
    std::vector<Question> questions;
    // Every event in order: "ask TITLE", "info TITLE: TEXT", "error TITLE: TEXT",
    // "log TEXT", "changed KEY\NAME", "finished".
    std::vector<std::wstring> events;
    std::vector<std::wstring> logs;
    std::vector<ChangeOutcome> outcomes;
    std::vector<std::wstring> waits; // each look at a service waited for, as a panel shows it
    // The check box of each question that has one, in order (past the end: unticked),
    // and the words each showed beside it.
    std::vector<bool> checks;
    std::vector<std::wstring> check_texts;

    bool ask(QuestionKind kind, std::wstring_view title, std::wstring_view text) override;
    CheckedAnswer ask_with_check(QuestionKind kind, std::wstring_view title, std::wstring_view text,
                                 std::wstring_view check) override;
    void tell_information(std::wstring_view title, std::wstring_view text) override;
    void tell_error(std::wstring_view title, std::wstring_view text) override;
    void log(std::wstring_view text) override;
    void value_changed(const ValueTarget& target) override;
    void command_finished(const ChangeOutcome& outcome) override;
    void service_wait(const ServiceWait& wait) override;

    std::vector<std::wstring> titles_asked() const;
    // Events whose text begins with prefix.
    std::vector<std::wstring> events_starting(std::wstring_view prefix) const;
};
