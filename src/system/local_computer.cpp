#include "system/local_computer.h"

#include "system/computer_roots.h"

#include "registry_data/reg_text_writer.h"
#include "core/change_texts.h"
#include "system/backup_export.h"
#include "handles/unique_resource.h"
#include "system/service_backups.h"
#include "registry_data/errors.h"
#include "system/manager_start_type.h"
#include "system/raw_value.h"
#include "system/registry_access.h"
#include "registry_data/reg_file.h"
#include "system/reg_import.h"
#include "system/exact_import.h"
#include "system/service_control.h"
#include "system/service_details_read.h"
#include "system/service_guard.h"
#include "system/current_start_types.h"
#include "system/service_snapshot.h"
#include "system/service_pause.h"
#include "system/service_start.h"
#include "system/start_type_backup.h"
#include "system/start_type_names.h"
#include "system/system_error.h"
#include "system/temporary_file.h"

#include <windows.h>

#include <unordered_map>

std::wstring key_import_text(const std::wstring& key, const std::vector<ImportedValue>& values) {
    RegFileSection section{key, false, {}};
    for (const ImportedValue& imported : values) {
        RegFileValue value{imported.name, !imported.value, reg_type::none, {}};
        if (imported.value) {
            value.type = imported.value->type;
            value.data = imported.value->bytes;
        }
        section.values.push_back(std::move(value));
    }
    return reg_file_text(RegFile{{std::move(section)}});
}

// This computer's own registry roots and Service Control Manager: the one
// place that names them.
const ComputerRoots& local_roots() {
    static const ComputerRoots roots{HKEY_LOCAL_MACHINE, HKEY_USERS, L"", true};
    return roots;
}

// Several service keys (the same value of each) come from one export of the
// services key; false when the keys are not such a batch.
bool LocalComputer::back_up_services_at_once(const std::vector<KeyBackup>& keys,
                                             const std::wstring& folder,
                                             const BackupWritten& written) {
    std::vector<std::wstring> services;
    for (const KeyBackup& key : keys) {
        std::optional<std::wstring> service =
            service_of_start_target(ValueTarget{key.path, L"Start", key.ends});
        if (!service || key.value_name != keys[0].value_name)
            return false;
        services.push_back(*service);
    }
    std::optional<std::wstring_view> value_name;
    if (keys[0].value_name)
        value_name = *keys[0].value_name;
    std::vector<std::wstring> files;
    const ProcessLimits reg_limits = limits();
    try {
        run_long_work(
            [&] { files = export_service_backups(services, value_name, reg_limits, folder); });
    } catch (const AppError& error) {
        // "The backup of NAME failed: why" names the key that failed.
        for (size_t index = 0; index < services.size(); ++index) {
            const std::wstring prefix = L"The backup of " + services[index] + L" failed: ";
            if (error.message().rfind(prefix, 0) == 0)
                throw BackupFailed(index, error.message().substr(prefix.size()));
        }
        throw BackupFailed(keys.size(), error.message());
    }
    for (size_t told = 0; told < files.size(); ++told) {
        try {
            written(files[told]);
        } catch (...) {
            // The backups end here: the files not told belong to no change.
            for (size_t index = told + 1; index < files.size(); ++index)
                DeleteFileW(files[index].c_str());
            throw;
        }
    }
    return true;
}

void LocalComputer::run_long_work(const std::function<void()>& work) const {
    if (waiting_.run_long_work)
        waiting_.run_long_work(work);
    else
        work();
}

ProcessLimits LocalComputer::limits() const {
    // Every run of the reg tool is long work: where the front end has a way
    // to stay alive, it runs the work elsewhere and this wait may block.
    ProcessLimits limits;
    limits.time_limit = hooks_.reg_tool_time_limit;
    return limits;
}

namespace {

struct ServiceManagerHeld : CommandHold {
    ServiceManagerHeld(KeptServiceManager& kept, KeptRegistryKeys& keys)
        : hold(kept.hold()), keys_hold(keys.hold()) {}
    KeptServiceManager::Hold hold;
    KeptRegistryKeys::Hold keys_hold;
};

} // namespace

std::unique_ptr<CommandHold> LocalComputer::hold_for_command() {
    return std::make_unique<ServiceManagerHeld>(kept_manager_, kept_keys_);
}

bool LocalComputer::is_admin() {
    return hooks_.is_admin && hooks_.is_admin();
}

std::optional<StoredValue> LocalComputer::read_value(const ValueTarget& target) {
    const RegistryLocation location = normalize_registry_path(target.path, target.ends);
    return kept_keys_.read_value(root_key_handle(location.root, roots_), location.subkey,
                                 target.name);
}

// Thousands of reads take seconds under load: long work, so that a window
// keeps answering while a batch reads what it is about to change.
std::vector<std::optional<std::optional<StoredValue>>>
LocalComputer::read_values(const std::vector<ValueTarget>& targets) {
    std::vector<std::optional<std::optional<StoredValue>>> values;
    if (targets.size() < 2)
        return Computer::read_values(targets);
    run_long_work([&] { values = Computer::read_values(targets); });
    return values;
}

// The system says "file not found" for a missing key and a missing value
// alike; the sentence after its words says which one is missing, and where.
StoredValue LocalComputer::read_existing_value(const ValueTarget& target) {
    std::optional<StoredValue> value;
    try {
        value = read_value(target);
    } catch (const SystemError& error) {
        if (error.code() != ERROR_FILE_NOT_FOUND || key_exists_at(target.path, target.ends, roots_))
            throw;
        throw SystemError(error.code(),
                          error.message() + L" The key " + target.path + L" does not exist.");
    }
    if (!value)
        throw SystemError(ERROR_FILE_NOT_FOUND,
                          describe_system_error(ERROR_FILE_NOT_FOUND) + L" The key " + target.path +
                              L" has no value named \"" + target.name + L"\".");
    return std::move(*value);
}

std::optional<std::vector<NamedStoredValue>> LocalComputer::values_of_key(const std::wstring& path,
                                                                          PathEnds ends) {
    RegistryLocation location;
    HKEY root = nullptr;
    try {
        location = normalize_registry_path(path, ends);
        root = root_key_handle(location.root, roots_);
    } catch (const AppError&) {
        return std::nullopt; // no key that can be read at such a path
    }
    return kept_keys_.values_if_readable(root, location.subkey);
}

bool LocalComputer::key_exists(const std::wstring& path, PathEnds ends) {
    return key_exists_at(path, ends, roots_);
}

void LocalComputer::write_value(const ValueTarget& target, const StoredValue& value) {
    write_raw_value(target.path, target.name, value, target.ends, roots_);
}

void LocalComputer::delete_value(const ValueTarget& target) {
    delete_registry_value(target.path, target.name, target.ends, roots_);
}

void LocalComputer::back_up_keys(const std::vector<KeyBackup>& keys, const std::wstring& folder,
                                 const BackupWritten& written) {
    if (keys.size() > 1 && back_up_services_at_once(keys, folder, written))
        return;
    const ProcessLimits reg_limits = limits();
    back_up_one_by_one(
        keys, written, [&](const KeyBackup& key, std::optional<std::wstring_view> value_name) {
            return export_registry_backup(key.path, value_name, reg_limits, key.ends, folder);
        });
}

void LocalComputer::back_up_one_by_one(const std::vector<KeyBackup>& keys,
                                       const BackupWritten& written,
                                       const KeyBackupWriter& write_one) const {
    for (size_t index = 0; index < keys.size(); ++index) {
        const KeyBackup& key = keys[index];
        std::optional<std::wstring_view> value_name;
        if (key.value_name)
            value_name = *key.value_name;
        std::wstring file;
        try {
            run_long_work([&] { file = write_one(key, value_name); });
        } catch (const AppError& error) {
            throw BackupFailed(index, error.message());
        }
        written(file);
    }
}

std::vector<std::wstring> LocalComputer::discard_backups(const std::vector<std::wstring>& files) {
    std::vector<std::wstring> kept;
    for (const std::wstring& file : files)
        if (!DeleteFileW(file.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
            kept.push_back(file);
    return kept;
}

void LocalComputer::check_backups_folder(const std::wstring& folder) {
    check_backup_folder(folder);
}

// The text of a restore of many thousands of values takes a while to build
// and write, so all of it runs as long work, the reg tool's run included.
void LocalComputer::import_key(const std::wstring& path, const std::vector<ImportedValue>& values) {
    const ProcessLimits reg_limits = limits();
    run_long_work([&] {
        const unique_temporary_file file =
            temporary_file_with_text(L"dvr", key_import_text(path, values));
        if (hooks_.import_reg_file)
            hooks_.import_reg_file(file.get(), reg_limits);
        else
            import_registry_file(file.get(), reg_limits);
        write_what_the_import_cannot_carry(path, values, roots_);
    });
}

std::vector<std::optional<StoredValue>>
LocalComputer::read_values_of_key(const std::wstring& path, PathEnds ends,
                                  const std::vector<std::wstring>& names) {
    std::vector<std::optional<StoredValue>> values(names.size());
    run_long_work([&] {
        // One pass over the key's values, instead of an open and a query per name.
        std::vector<NamedRawValue> held;
        try {
            held = read_all_raw_values(path, ends, roots_);
        } catch (const AppError&) {
            return; // a key that cannot be read holds nothing to compare
        }
        std::unordered_map<std::wstring_view, const StoredValue*, RegistryNameHash,
                           RegistryNameEqual>
            by_name;
        by_name.reserve(held.size());
        for (const NamedRawValue& value : held)
            by_name.emplace(value.name, &value.value);
        for (size_t index = 0; index < names.size(); ++index)
            if (auto found = by_name.find(names[index]); found != by_name.end())
                values[index] = *found->second;
    });
    return values;
}

std::vector<ServiceWarning>
LocalComputer::service_warnings(const std::vector<StartChange>& changes) {
    std::vector<ServiceWarning> warnings;
    run_long_work([&] { warnings = service_guard_warnings(changes, roots_); });
    return warnings;
}

std::vector<std::optional<ServiceState>>
LocalComputer::service_states(const std::vector<std::wstring>& services) {
    std::vector<std::optional<DWORD>> words;
    run_long_work([&] { words = query_service_states(services, roots_); });
    std::vector<std::optional<ServiceState>> states;
    states.reserve(services.size());
    for (const std::optional<DWORD>& state : words)
        states.push_back(state ? std::optional<ServiceState>(static_cast<ServiceState>(*state))
                               : std::nullopt);
    return states;
}

StopProgressCallback LocalComputer::waiting(const StopProgressCallback& progress) const {
    return [this, &progress](std::chrono::milliseconds waited) {
        if (progress)
            progress(waited);
        if (waiting_.while_waiting)
            waiting_.while_waiting();
    };
}

StopOutcome LocalComputer::stop_service(const std::wstring& service,
                                        std::chrono::milliseconds limit,
                                        const StopProgressCallback& progress,
                                        std::stop_token leave) {
    return ::stop_service(service, limit, waiting(progress), leave, roots_);
}

ServiceStepOutcome LocalComputer::pause_or_resume_service(const std::wstring& service, bool pause,
                                                          std::chrono::milliseconds limit) {
    return ::pause_or_resume_service(service, pause, limit, waiting({}), roots_);
}

ServiceStepOutcome LocalComputer::start_service(const std::wstring& service,
                                                std::chrono::milliseconds limit,
                                                const StopProgressCallback& progress,
                                                std::stop_token leave) {
    return ::start_service(service, limit, waiting(progress), leave, roots_);
}

std::vector<ServiceCommandFacts>
LocalComputer::service_command_facts(const std::vector<std::wstring>& services,
                                     bool with_dependents) {
    return read_service_command_facts(services, with_dependents, roots_);
}

ManagerOutcome LocalComputer::set_start_type_through_manager(const std::wstring& service,
                                                             ManagerSetting setting,
                                                             std::uint32_t number) {
    return ::set_start_type_through_manager(service, setting, number, roots_);
}

std::optional<ManagerStartType> LocalComputer::start_type_in_manager(const std::wstring& service) {
    return query_manager_start_type(service, roots_);
}

std::vector<std::optional<std::uint32_t>>
LocalComputer::start_types_in_manager(const std::vector<std::wstring>& services) {
    return query_manager_start_types(services, roots_);
}

std::vector<std::optional<bool>>
LocalComputer::delayed_starts_in_manager(const std::vector<std::wstring>& services) {
    return query_manager_delayed_starts(services, roots_);
}

std::optional<ServiceDetails> LocalComputer::service_details(const std::wstring& service) {
    return read_service_details(service, roots_);
}

std::optional<StartTypeExtras> LocalComputer::start_type_extras(const std::wstring& service) {
    std::optional<bool> manager_delayed;
    try {
        if (std::optional<ManagerStartType> used = query_manager_start_type(service, roots_))
            manager_delayed = used->delayed;
    } catch (const AppError&) {
        // The registry's DelayedAutostart is then all there is.
    }
    return read_start_type_extras(service, roots_, manager_delayed);
}

std::vector<std::wstring>
LocalComputer::trigger_started(const std::vector<std::wstring>& services) {
    std::vector<std::wstring> triggered;
    for (const std::wstring& service : services)
        if (std::optional<StartTypeExtras> extras = read_start_type_extras(service, roots_);
            extras && extras->triggers)
            triggered.push_back(service);
    return triggered;
}

std::optional<UntouchedSave>
LocalComputer::save_untouched_start_types_if_missing(const std::wstring& folder) {
    const std::shared_ptr<const ServiceSnapshot> snapshot = kept_listing();
    std::optional<SavedStartTypes> saved;
    run_long_work(
        [&] { saved = ::save_untouched_start_types_if_missing(snapshot.get(), folder, roots_); });
    if (!saved)
        return std::nullopt;
    return UntouchedSave{std::move(saved->file), saved->count};
}

// A read of every service the snapshot cannot vouch for, and a file written:
// long enough on a large computer to be kept off the window's thread.
SavedStartTypes LocalComputer::save_all_start_types(const std::wstring& folder) {
    const std::shared_ptr<const ServiceSnapshot> snapshot = kept_listing();
    SavedStartTypes saved;
    run_long_work(
        [&] { saved = save_start_types_of_all_services(snapshot.get(), folder, roots_); });
    return saved;
}

std::optional<SnapshotScanResult>
LocalComputer::scan_since(const std::wstring& query,
                          std::shared_ptr<const ServiceSnapshot> previous, std::stop_token stop) {
    return scan_services_since(query, std::move(previous), std::move(stop), roots_);
}

// With the services key followed and quiet since the kept listing was read,
// a search is a filter over memory; otherwise it reads what changed.
std::optional<std::vector<ServiceMatch>> LocalComputer::find_services(const std::wstring& query,
                                                                      std::stop_token stop) {
    if (const std::shared_ptr<const ServiceSnapshot> current = kept_listing_if_current())
        return matches_in_snapshot(*current, query, stop);
    const std::optional<std::uint64_t> mark = watch_quiet_mark();
    std::optional<SnapshotScanResult> result = scan_since(query, kept_listing(), stop);
    if (!result)
        return std::nullopt;
    keep_listing(std::move(result->snapshot), mark);
    return std::move(result->matches);
}

bool LocalComputer::follow_service_changes(std::function<void()> changed) {
    if (remote_name())
        return false; // the registry follows local keys only
    stop_following_service_changes();
    auto watch = std::make_unique<ServicesKeyWatch>(roots_, std::move(changed));
    std::lock_guard lock(listing_mutex_);
    watch_ = std::move(watch);
    return true;
}

void LocalComputer::stop_following_service_changes() {
    std::unique_ptr<ServicesKeyWatch> ended;
    {
        std::lock_guard lock(listing_mutex_);
        ended = std::move(watch_);
        listing_quiet_mark_.reset();
    }
    // Ended outside the lock: its thread may be telling of a change now.
}

void LocalComputer::warm_up_service_listing(std::stop_token stop) {
    try {
        find_services(L"", std::move(stop));
    } catch (const AppError&) {
        // The first search reads everything again and tells why it failed.
    }
}

RegistryNameMap<unsigned long> LocalComputer::all_service_states() {
    return query_all_service_states(roots_);
}

RegistryNameMap<ManagerListing> LocalComputer::all_listed_services() {
    return query_all_listed_services(roots_);
}

std::vector<std::optional<InEffectFacts>>
LocalComputer::in_effect_facts(const std::vector<std::wstring>& services) {
    return query_in_effect_facts(services, roots_);
}

std::vector<CurrentStartType> LocalComputer::current_start_types() {
    return read_current_start_types(kept_listing().get(), roots_);
}

std::vector<CurrentStartType>
LocalComputer::start_types_of(const std::vector<std::wstring>& services) {
    return read_named_start_types(services, roots_);
}

bool LocalComputer::has_service_listing() const {
    return kept_listing() != nullptr;
}

std::shared_ptr<const ServiceSnapshot> LocalComputer::kept_listing() const {
    std::lock_guard lock(listing_mutex_);
    return listing_;
}

// Any complete listing is sound (each entry carries the time it was read), so
// the newest one to end is kept, whichever search it served.
void LocalComputer::keep_listing(std::shared_ptr<const ServiceSnapshot> snapshot,
                                 std::optional<std::uint64_t> quiet_mark) {
    if (!snapshot)
        return;
    std::lock_guard lock(listing_mutex_);
    listing_ = std::move(snapshot);
    listing_quiet_mark_ = quiet_mark;
}

std::shared_ptr<const ServiceSnapshot> LocalComputer::kept_listing_if_current() const {
    std::lock_guard lock(listing_mutex_);
    if (!listing_ || !listing_quiet_mark_ || !watch_ || watch_->quiet_mark() != listing_quiet_mark_)
        return nullptr;
    return listing_;
}

std::optional<std::uint64_t> LocalComputer::watch_quiet_mark() const {
    std::lock_guard lock(listing_mutex_);
    return watch_ ? watch_->quiet_mark() : std::nullopt;
}

std::vector<WindowsNames> LocalComputer::windows_names(const std::vector<StoredNames>& services,
                                                       bool with_descriptions) {
    std::vector<WindowsNames> names;
    names.reserve(services.size());
    for (const StoredNames& stored : services)
        names.push_back(windows_names_through(names_cache_, stored, with_descriptions));
    return names;
}
