// The computer the program works on, and its door to it in five roles: its
// registry values; its backups and imports; its Service Control Manager; the
// listing of its services key and the watch on it; who it is. One object
// plays every role (Computer); code that needs one role takes that role.
// LocalComputer and RemoteComputer talk to Windows; tests use one held in
// memory. How a front end stays alive while a call works is not the
// computer's: the front end wraps it (core/waiting_computer.h).
#pragma once

#include "core/manager_columns.h"
#include "core/manager_columns.h"
#include "core/service_details.h"
#include "core/service_facts.h"
#include "core/service_listing.h"
#include "core/start_type_file.h"
#include "core/windows_names.h"
#include "text/registry_name.h"
#include "registry_data/value_target.h"
#include "registry_data/errors.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// One key to back up before a write; value_name, when given, is the value
// about to change (its line must be in the backup when it exists now).
struct KeyBackup {
    std::wstring path;
    PathEnds ends = PathEnds::trimmed;
    std::optional<std::wstring> value_name;
};

// A file of every service's start type, saved and read back.
struct SavedStartTypes {
    std::wstring file; // full path
    size_t count = 0;  // services in the file
    // Services not in the file for their names (start_types_left_out).
    std::vector<std::wstring> left_out;
};

// The file of untouched start types, when this call wrote it.
struct UntouchedSave {
    std::wstring file;
    size_t count = 0;
};

// A backup of one key of a list failed; the message says why and key_index
// which key it was (the list's size: no one key).
class BackupFailed : public AppError {
  public:
    BackupFailed(size_t key_index, std::wstring message)
        : AppError(std::move(message)), key_index_(key_index) {}
    size_t key_index() const noexcept { return key_index_; }

  private:
    size_t key_index_;
};

// Another computer stopped answering in the middle of the work: nothing more
// can be written there, so a batch stops before its next write.
class ConnectionLost : public AppError {
  public:
    using AppError::AppError;
};

// One value a key import sets (or, with nothing, removes).
struct ImportedValue {
    std::wstring name;
    std::optional<StoredValue> value;
};

// Told each backup file as soon as it is verified. It may throw to end the
// backups there (a cancelled batch): no further key is backed up, files not
// told yet are removed, and what it threw reaches back_up_keys' caller.
using BackupWritten = std::function<void(const std::wstring& file)>;

// Called while a stop is waited for, with the time waited so far.
using StopProgressCallback = std::function<void(std::chrono::milliseconds waited)>;

// What a reader of many services does with one it cannot ask: the whole
// read fails (a change must not go on from a guess), or that one gets
// nothing (a listing shows the registry's word alone).
enum class UnaskedService { fails, gets_nothing };

// Held by a front end or the runner for the length of one command: the
// computer keeps what it connected to meanwhile (its Service Control
// Manager) for every call of the command, and lets it go with this.
class CommandHold {
  public:
    virtual ~CommandHold() = default;
};

// The registry values of the computer, by path.
class RegistryValues {
  public:
    virtual ~RegistryValues() = default;

    // The value; nothing when the key has no such value. Throws AppError when
    // the key cannot be opened or the value cannot be read.
    virtual std::optional<StoredValue> read_value(const ValueTarget& target) = 0;
    // Each value as it is now, in order: nothing inside for a value the key
    // does not hold, nothing at all for a key that cannot be read. A batch
    // reads thousands of values at once, a restore thousands of one key's; a
    // machine may read the targets of one key in one pass.
    virtual std::vector<std::optional<std::optional<StoredValue>>>
    read_values(const std::vector<ValueTarget>& targets) {
        std::vector<std::optional<std::optional<StoredValue>>> values;
        values.reserve(targets.size());
        for (const ValueTarget& target : targets) {
            try {
                values.emplace_back(read_value(target));
            } catch (const std::exception&) {
                values.emplace_back(); // an unreadable key: the write says what is wrong
            }
        }
        return values;
    }
    // The value a person asked for by path and name. Throws AppError when it
    // cannot be read; when the key or the value does not exist, the message
    // gives the system's words and then says which one is missing, and where.
    virtual StoredValue read_existing_value(const ValueTarget& target) = 0;
    virtual bool key_exists(const std::wstring& path, PathEnds ends) = 0;
    // Every value of the key, in the registry's order; nothing when the key
    // does not exist. Throws AppError when it cannot be read.
    virtual std::optional<std::vector<NamedStoredValue>> values_of_key(const std::wstring& path,
                                                                       PathEnds ends) = 0;
    // Sets the value to exactly this type and these bytes; throws AppError.
    virtual void write_value(const ValueTarget& target, const StoredValue& value) = 0;
    // Removes the value; throws AppError (also when it does not exist).
    virtual void delete_value(const ValueTarget& target) = 0;
};

// The computer's verified backups, the files of its start types and the
// imports that put a key back.
class BackupStore {
  public:
    virtual ~BackupStore() = default;

    // Where this computer's backups go inside the backups folder `folder`.
    virtual std::wstring backups_folder_of(const std::wstring& folder) const { return folder; }
    // A verified .reg backup of every key, in order, into folder (empty: the
    // usual backups folder), telling each file as it is verified. Throws
    // BackupFailed for the first key that fails; the files before it stay.
    virtual void back_up_keys(const std::vector<KeyBackup>& keys, const std::wstring& folder,
                              const BackupWritten& written) = 0;
    // Removes backup files this program made for a change that then wrote
    // nothing, so that the backups folder holds no record of a change that
    // never happened. Never throws; gives the files that could not be removed.
    virtual std::vector<std::wstring> discard_backups(const std::vector<std::wstring>& files) = 0;
    // Throws AppError when back_up_keys (and the untouched start types) could
    // not write into folder (empty: the usual backups folder): a link, a file
    // in the way, a folder that takes no new files. Creates nothing.
    virtual void check_backups_folder(const std::wstring& folder) = 0;
    // Sets and removes the values of one key in one import of this program's
    // own .reg text (the key is created when missing); throws AppError.
    virtual void import_key(const std::wstring& path, const std::vector<ImportedValue>& values) = 0;
    // Saves every service's start type once into folder (empty: the usual
    // backups folder), before this program first changes one; nothing when
    // that folder holds a save already (or none is kept).
    virtual std::optional<UntouchedSave>
    save_untouched_start_types_if_missing(const std::wstring& folder) = 0;
    // Saves every service's start type into folder (empty: the usual backups
    // folder) and reads the file back; throws AppError.
    virtual SavedStartTypes save_all_start_types(const std::wstring& folder) = 0;
};

// The computer's Service Control Manager: the states, the start types it
// uses, start and stop, the settings it takes.
class ServiceManager {
  public:
    virtual ~ServiceManager() = default;

    // Kept for the length of one command (holds may nest); nothing where a
    // call costs no connection of its own.
    virtual std::unique_ptr<CommandHold> hold_for_command() { return nullptr; }
    // The state (SERVICE_RUNNING and the others) of every service the
    // manager knows; throws AppError when it cannot be asked. The states of
    // a few services: service_states_of below.
    virtual RegistryNameMap<unsigned long> all_service_states() = 0;
    // The same list with each service's process id, from the same one
    // question; throws AppError when the manager cannot be asked.
    virtual RegistryNameMap<ManagerListing> all_listed_services() {
        RegistryNameMap<ManagerListing> listed;
        for (const auto& [name, state] : all_service_states())
            listed[name] = ManagerListing{state, 0};
        return listed;
    }
    // Starting and stopping by hand: what a command decides on for each
    // service, in order (dependents only when asked for: they cost a pass
    // over every service); throws AppError when they cannot be read.
    virtual std::vector<ServiceCommandFacts>
    service_command_facts(const std::vector<std::wstring>& services, bool with_dependents) = 0;
    // Stops the service and waits at most `limit`, calling progress while it
    // waits; a stop request on `leave` ends the wait early (the service goes
    // on stopping). Never throws: failures are told in the outcome.
    virtual StopOutcome stop_service(const std::wstring& service, std::chrono::milliseconds limit,
                                     const StopProgressCallback& progress,
                                     std::stop_token leave) = 0;
    // Sends the start and waits at most `limit` for the service to run,
    // calling progress while it waits; a stop request on `leave` ends the
    // wait early. Never throws.
    virtual ServiceStepOutcome start_service(const std::wstring& service,
                                             std::chrono::milliseconds limit,
                                             const StopProgressCallback& progress,
                                             std::stop_token leave) = 0;
    // Pauses (or resumes) the service and waits at most `limit` for it to be
    // paused (running again), calling progress while it waits. Never throws.
    // A computer that cannot says so.
    virtual ServiceStepOutcome pause_or_resume_service(const std::wstring& service, bool pause,
                                                       std::chrono::milliseconds,
                                                       const StopProgressCallback&) {
        return {false, L"Could not " + std::wstring(pause ? L"pause " : L"resume ") + service +
                           L": not available on this computer."};
    }
    // Sets a service's start type (or its delayed flag) through the Service
    // Control Manager, which acts on it at once and writes the registry value
    // itself. Never throws: a service it does not know, or a setting it does
    // not take, is told in the outcome (the caller then writes the registry).
    virtual ManagerOutcome set_start_type_through_manager(const std::wstring& service,
                                                          ManagerSetting setting,
                                                          std::uint32_t number) = 0;
    // The start type and delayed flag the manager uses for each service now,
    // in order; nothing for a service it does not know. A service that cannot
    // be asked, or every one when the manager cannot be, throws AppError or
    // gets nothing, as `unasked` says. One service: start_type_in_manager below.
    virtual std::vector<std::optional<ManagerStartType>>
    start_types_in_manager(const std::vector<std::wstring>& services, UnaskedService unasked) = 0;
    // What the manager holds in effect for each of these services, in order,
    // from one connection to it: the start types above and whether each has
    // start triggers; nothing for one it does not know. Never throws.
    virtual std::vector<std::optional<InEffectFacts>>
    in_effect_facts(const std::vector<std::wstring>& services) {
        const std::vector<std::optional<ManagerStartType>> types =
            start_types_in_manager(services, UnaskedService::gets_nothing);
        std::vector<std::optional<InEffectFacts>> facts(services.size());
        for (std::size_t index = 0; index < services.size() && index < types.size(); ++index)
            if (types[index])
                facts[index] = InEffectFacts{types[index]->start, types[index]->delayed, std::nullopt};
        return facts;
    }
};

// The services key as a listing reads it, the watch on it, and the facts a
// change, a listing or a service's properties read from the service keys.
class ServiceListing {
  public:
    virtual ~ServiceListing() = default;

    // These may run on a worker thread while the front end's thread uses the
    // computer for anything else.
    //
    // The services matching query (already trimmed and folded; empty: every
    // service) in the registry's order. A listing keeps what it read, so the
    // next one reads again only the keys that changed. Nothing when `stop` is
    // requested first; throws AppError (never a partial list).
    virtual std::optional<std::vector<ServiceMatch>> find_services(const std::wstring& query,
                                                                   std::stop_token stop) = 0;
    // Reads every service once, so that the first search reads only what
    // changed since; a failure is left for that search to tell.
    virtual void warm_up_service_listing(std::stop_token stop) = 0;
    // Starts following the services key for changes made by anyone (another
    // tool, Windows, this program); `changed` runs on a thread of the
    // computer's after each change, never on the caller's. While it follows,
    // a listing with nothing changed since the last one reads nothing.
    // Replaces an earlier `changed`. False where the key cannot be followed
    // (a computer reached by name): the caller reads again by itself.
    virtual bool follow_service_changes(std::function<void()> changed) {
        (void)changed;
        return false;
    }
    // Ends the following; `changed` is not called after this returns.
    virtual void stop_following_service_changes() {}

    // The start type and delayed flag in the registry: of every service, in
    // the registry's order (nothing given), or of those of `services` that
    // have a key here, in the order given (Start and DelayedAutostart always
    // read, so that a comparison with a file is exact); throws AppError when
    // the services key cannot be read. Shorter: current_start_types and
    // start_types_of below.
    virtual std::vector<CurrentStartType>
    start_types(const std::optional<std::vector<std::wstring>>& services) = 0;
    // Windows' own display names and descriptions of these services, in
    // order: a text stored as a reference (core/windows_names.h) as Windows
    // resolves it, any other text, or one that cannot be resolved, as stored.
    // Descriptions only when asked for (empty otherwise). Never throws.
    virtual std::vector<WindowsNames> windows_names(const std::vector<StoredNames>& services,
                                                    bool with_descriptions) {
        std::vector<WindowsNames> names;
        names.reserve(services.size());
        for (const StoredNames& stored : services)
            names.push_back({stored.display, with_descriptions ? stored.description : L""});
        return names;
    }
    // Whether the service's start is delayed and whether it has start
    // triggers; nothing when its key cannot be read. Never throws.
    virtual std::optional<StartTypeExtras> start_type_extras(const std::wstring& service) = 0;
    // The services, of these, that have start triggers (a trigger-start
    // service: its trigger events start it unless it is Disabled). Throws
    // AppError when they cannot be read.
    virtual std::vector<std::wstring>
    trigger_started(const std::vector<std::wstring>& services) = 0;
    // Reasons to think twice before each change (facts read first); throws
    // AppError when the facts cannot be read.
    virtual std::vector<ServiceWarning>
    service_warnings(const std::vector<StartChange>& changes) = 0;
    // Everything Windows records about one service, as its properties show
    // it: the key's values, the services that depend on it (one pass over the
    // services key) and the Service Control Manager's state and process id.
    // Nothing when the service has no key; throws AppError when it cannot be read.
    virtual std::optional<ServiceDetails> service_details(const std::wstring& service) = 0;
};

// Which computer this is, and what this account may do there.
class ComputerIdentity {
  public:
    virtual ~ComputerIdentity() = default;

    // The name of another computer as shown ("SERVER01"); nothing for this
    // computer, whose texts stay as they are.
    virtual std::optional<std::wstring> remote_name() const { return std::nullopt; }
    virtual bool is_admin() = 0;
};

// The one object a front end is given: every role of one computer.
class Computer : public RegistryValues,
                 public BackupStore,
                 public ServiceManager,
                 public ServiceListing,
                 public ComputerIdentity {};

// The named values of one key, in the order of `names`: nothing for a value
// the key does not hold or that cannot be read, and for every name when the
// key cannot be read (it may not exist yet). Through read_values, so that a
// restore comparing thousands of values reads the key once.
std::vector<std::optional<StoredValue>> values_named(RegistryValues& registry,
                                                     const std::wstring& path, PathEnds ends,
                                                     const std::vector<std::wstring>& names);

// The state of each service, in order; nothing for a service the Service
// Control Manager does not know. Throws AppError when it cannot be asked.
std::vector<std::optional<ServiceState>>
service_states_of(ServiceManager& manager, const std::vector<std::wstring>& services);

// The start type the manager uses for the service now; nothing when it does
// not know the service. Throws AppError when it, or the service, cannot be asked.
std::optional<ManagerStartType> start_type_in_manager(ServiceManager& manager,
                                                      const std::wstring& service);

// Every service's start type and delayed flag now, in the registry's order;
// throws AppError.
std::vector<CurrentStartType> current_start_types(ServiceListing& listing);
// The start types of those of these services that have a key here.
std::vector<CurrentStartType> start_types_of(ServiceListing& listing,
                                             const std::vector<std::wstring>& services);
