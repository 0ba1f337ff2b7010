#include "system/rooted_computer.h"

#include "registry_data/errors.h"
#include "system/current_start_types.h"
#include "system/manager_start_type.h"
#include "system/raw_value.h"
#include "system/registry_access.h"
#include "system/service_control.h"
#include "system/service_details_read.h"
#include "system/service_guard.h"
#include "system/service_pause.h"
#include "system/service_start.h"
#include "system/start_type_backup.h"
#include "system/start_type_names.h"
#include "system/system_error.h"
#include "system/backup_export.h"

#include <windows.h>

#include <unordered_map>

namespace {

// From this many targets of one key on, one pass over the key's values costs
// fewer calls than a read per target: a pass costs about three calls per value
// the key holds, a read about four per target. A batch's Start and
// DelayedAutostart of one service are read one by one; a restore's
// comparison of a key's values in one pass.
constexpr size_t ONE_PASS_FROM = 8;

struct ServiceManagerHeld : CommandHold {
    ServiceManagerHeld(KeptServiceManager& kept, KeptRegistryKeys& keys)
        : hold(kept.hold()), keys_hold(keys.hold()) {}
    KeptServiceManager::Hold hold;
    KeptRegistryKeys::Hold keys_hold;
};

} // namespace

std::unique_ptr<CommandHold> RootedComputer::hold_for_command() {
    return std::make_unique<ServiceManagerHeld>(kept_manager_, kept_keys_);
}

std::optional<StoredValue> RootedComputer::read_value(const ValueTarget& target) {
    const RegistryLocation location = normalize_registry_path(target.path, target.ends);
    return kept_keys_.read_value(root_key_handle(location.root, roots_), location.subkey,
                                 target.name);
}

// A restore compares many thousands of values of one key: one pass over the
// key's values, instead of an open and a query per name.
std::vector<std::optional<std::optional<StoredValue>>>
RootedComputer::read_values(const std::vector<ValueTarget>& targets) {
    std::vector<std::optional<std::optional<StoredValue>>> values(targets.size());
    for (size_t first = 0; first < targets.size();) {
        size_t end = first + 1;
        while (end < targets.size() && same_key(targets[end], targets[first]))
            ++end;
        if (end - first >= ONE_PASS_FROM) {
            read_values_in_one_pass(targets, first, end, values);
        } else {
            for (size_t index = first; index < end; ++index) {
                try {
                    values[index] = read_value(targets[index]);
                } catch (const std::exception&) {
                    // An unreadable key: the write says what is wrong.
                }
            }
        }
        first = end;
    }
    return values;
}

void RootedComputer::read_values_in_one_pass(
    const std::vector<ValueTarget>& targets, size_t first, size_t end,
    std::vector<std::optional<std::optional<StoredValue>>>& values) {
    std::vector<NamedRawValue> held;
    try {
        held = read_all_raw_values(targets[first].path, targets[first].ends, roots_);
    } catch (const std::exception&) {
        return; // a key that cannot be read holds nothing to compare
    }
    // A missing key reads as holding no values; read alone, it cannot be read.
    if (held.empty() && !key_exists_at(targets[first].path, targets[first].ends, roots_))
        return;
    std::unordered_map<std::wstring_view, const StoredValue*, RegistryNameHash, RegistryNameEqual>
        by_name;
    by_name.reserve(held.size());
    for (const NamedRawValue& value : held)
        by_name.emplace(value.name, &value.value);
    for (size_t index = first; index < end; ++index) {
        const auto found = by_name.find(targets[index].name);
        values[index] = found == by_name.end() ? std::optional<StoredValue>()
                                               : std::optional<StoredValue>(*found->second);
    }
}

// The system says "file not found" for a missing key and a missing value
// alike; the sentence after its words says which one is missing, and where.
StoredValue RootedComputer::read_existing_value(const ValueTarget& target) {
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

std::optional<std::vector<NamedStoredValue>> RootedComputer::values_of_key(const std::wstring& path,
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

bool RootedComputer::key_exists(const std::wstring& path, PathEnds ends) {
    return key_exists_at(path, ends, roots_);
}

void RootedComputer::write_value(const ValueTarget& target, const StoredValue& value) {
    write_raw_value(target.path, target.name, value, target.ends, roots_);
}

void RootedComputer::delete_value(const ValueTarget& target) {
    delete_registry_value(target.path, target.name, target.ends, roots_);
}

void RootedComputer::back_up_one_by_one(const std::vector<KeyBackup>& keys,
                                        const BackupWritten& written,
                                        const KeyBackupWriter& write_one) {
    for (size_t index = 0; index < keys.size(); ++index) {
        const KeyBackup& key = keys[index];
        std::optional<std::wstring_view> value_name;
        if (key.value_name)
            value_name = *key.value_name;
        std::wstring file;
        try {
            file = write_one(key, value_name);
        } catch (const AppError& error) {
            throw BackupFailed(index, error.message());
        }
        written(file);
    }
}

std::vector<std::wstring> RootedComputer::discard_backups(const std::vector<std::wstring>& files) {
    std::vector<std::wstring> kept;
    for (const std::wstring& file : files)
        if (!DeleteFileW(file.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
            kept.push_back(file);
    return kept;
}

void RootedComputer::check_backups_folder(const std::wstring& folder) {
    check_backup_folder(backups_folder_of(folder));
}

std::optional<UntouchedSave>
RootedComputer::save_untouched_start_types_if_missing(const std::wstring& folder) {
    const std::shared_ptr<const ServiceSnapshot> snapshot = kept_listing();
    std::optional<SavedStartTypes> saved =
        ::save_untouched_start_types_if_missing(snapshot.get(), backups_folder_of(folder), roots_);
    if (!saved)
        return std::nullopt;
    return UntouchedSave{std::move(saved->file), saved->count};
}

SavedStartTypes RootedComputer::save_all_start_types(const std::wstring& folder) {
    const std::shared_ptr<const ServiceSnapshot> snapshot = kept_listing();
    return save_start_types_of_all_services(snapshot.get(), backups_folder_of(folder), roots_);
}

std::vector<ServiceWarning>
RootedComputer::service_warnings(const std::vector<StartChange>& changes) {
    return service_guard_warnings(changes, roots_);
}

RegistryNameMap<unsigned long> RootedComputer::all_service_states() {
    return query_all_service_states(roots_);
}

RegistryNameMap<ManagerListing> RootedComputer::all_listed_services() {
    return query_all_listed_services(roots_);
}

std::vector<std::optional<InEffectFacts>>
RootedComputer::in_effect_facts(const std::vector<std::wstring>& services) {
    return query_in_effect_facts(services, roots_);
}

StopOutcome RootedComputer::stop_service(const std::wstring& service,
                                         std::chrono::milliseconds limit,
                                         const StopProgressCallback& progress,
                                         std::stop_token leave) {
    return ::stop_service(service, limit, progress, leave, roots_);
}

ServiceStepOutcome RootedComputer::pause_or_resume_service(const std::wstring& service, bool pause,
                                                           std::chrono::milliseconds limit,
                                                           const StopProgressCallback& progress) {
    return ::pause_or_resume_service(service, pause, limit, progress, roots_);
}

ServiceStepOutcome RootedComputer::start_service(const std::wstring& service,
                                                 std::chrono::milliseconds limit,
                                                 const StopProgressCallback& progress,
                                                 std::stop_token leave) {
    return ::start_service(service, limit, progress, leave, roots_);
}

std::vector<ServiceCommandFacts>
RootedComputer::service_command_facts(const std::vector<std::wstring>& services,
                                      bool with_dependents) {
    return read_service_command_facts(services, with_dependents, roots_);
}

ManagerOutcome RootedComputer::set_start_type_through_manager(const std::wstring& service,
                                                              ManagerSetting setting,
                                                              std::uint32_t number) {
    return ::set_start_type_through_manager(service, setting, number, roots_);
}

std::vector<std::optional<ManagerStartType>>
RootedComputer::start_types_in_manager(const std::vector<std::wstring>& services,
                                       UnaskedService unasked) {
    return query_manager_start_types(services, unasked, roots_);
}

std::optional<ServiceDetails> RootedComputer::service_details(const std::wstring& service) {
    return read_service_details(service, roots_);
}

std::optional<StartTypeExtras> RootedComputer::start_type_extras(const std::wstring& service) {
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
RootedComputer::trigger_started(const std::vector<std::wstring>& services) {
    std::vector<std::wstring> triggered;
    for (const std::wstring& service : services)
        if (std::optional<StartTypeExtras> extras = read_start_type_extras(service, roots_);
            extras && extras->triggers)
            triggered.push_back(service);
    return triggered;
}

std::optional<SnapshotScanResult>
RootedComputer::scan_since(const std::wstring& query,
                           std::shared_ptr<const ServiceSnapshot> previous, std::stop_token stop) {
    return scan_services_since(query, std::move(previous), std::move(stop), roots_);
}

// With the services key followed and quiet since the kept listing was read,
// a search is a filter over memory; otherwise it reads what changed.
std::optional<std::vector<ServiceMatch>> RootedComputer::find_services(const std::wstring& query,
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

void RootedComputer::follow_through_roots(std::function<void()> changed) {
    stop_following_service_changes();
    auto watch = std::make_unique<ServicesKeyWatch>(roots_, std::move(changed));
    std::lock_guard lock(listing_mutex_);
    watch_ = std::move(watch);
}

void RootedComputer::stop_following_service_changes() {
    std::unique_ptr<ServicesKeyWatch> ended;
    {
        std::lock_guard lock(listing_mutex_);
        ended = std::move(watch_);
        listing_quiet_mark_.reset();
    }
    // Ended outside the lock: its thread may be telling of a change now.
}

void RootedComputer::warm_up_service_listing(std::stop_token stop) {
    try {
        find_services(L"", std::move(stop));
    } catch (const AppError&) {
        // The first search reads everything again and tells why it failed.
    }
}

std::vector<CurrentStartType>
RootedComputer::start_types(const std::optional<std::vector<std::wstring>>& services) {
    if (!services)
        return read_current_start_types(kept_listing().get(), roots_);
    return read_named_start_types(*services, roots_);
}

bool RootedComputer::has_service_listing() const {
    return kept_listing() != nullptr;
}

std::shared_ptr<const ServiceSnapshot> RootedComputer::kept_listing() const {
    std::lock_guard lock(listing_mutex_);
    return listing_;
}

// Any complete listing is sound (each entry carries the time it was read), so
// the newest one to end is kept, whichever search it served.
void RootedComputer::keep_listing(std::shared_ptr<const ServiceSnapshot> snapshot,
                                  std::optional<std::uint64_t> quiet_mark) {
    if (!snapshot)
        return;
    std::lock_guard lock(listing_mutex_);
    listing_ = std::move(snapshot);
    listing_quiet_mark_ = quiet_mark;
}

std::shared_ptr<const ServiceSnapshot> RootedComputer::kept_listing_if_current() const {
    std::lock_guard lock(listing_mutex_);
    if (!listing_ || !listing_quiet_mark_ || !watch_ || watch_->quiet_mark() != listing_quiet_mark_)
        return nullptr;
    return listing_;
}

std::optional<std::uint64_t> RootedComputer::watch_quiet_mark() const {
    std::lock_guard lock(listing_mutex_);
    return watch_ ? watch_->quiet_mark() : std::nullopt;
}
