#include "core/waiting_computer.h"

#include <exception>
#include <utility>

WaitingComputer::WaitingComputer(Computer& computer, ComputerWaiting waiting)
    : computer_(computer), waiting_(std::move(waiting)),
      front_end_thread_(std::this_thread::get_id()) {}

void WaitingComputer::run_long(const std::function<void()>& work) const {
    if (waiting_.run_long_work && std::this_thread::get_id() == front_end_thread_)
        waiting_.run_long_work(work);
    else
        work();
}

template <typename Work> auto WaitingComputer::long_call(Work work) const {
    decltype(work()) result;
    run_long([&] { result = work(); });
    return result;
}

StopProgressCallback WaitingComputer::waiting_after(const StopProgressCallback& progress) const {
    return [this, &progress](std::chrono::milliseconds waited) {
        if (progress)
            progress(waited);
        if (waiting_.while_waiting)
            waiting_.while_waiting();
    };
}

std::optional<StoredValue> WaitingComputer::read_value(const ValueTarget& target) {
    return computer_.read_value(target);
}

// Thousands of reads take seconds under load: long work, so that a window
// keeps answering while a batch reads what it is about to change.
std::vector<std::optional<std::optional<StoredValue>>>
WaitingComputer::read_values(const std::vector<ValueTarget>& targets) {
    if (targets.size() < 2)
        return computer_.read_values(targets);
    return long_call([&] { return computer_.read_values(targets); });
}

StoredValue WaitingComputer::read_existing_value(const ValueTarget& target) {
    return computer_.read_existing_value(target);
}

bool WaitingComputer::key_exists(const std::wstring& path, PathEnds ends) {
    return computer_.key_exists(path, ends);
}

std::optional<std::vector<NamedStoredValue>>
WaitingComputer::values_of_key(const std::wstring& path, PathEnds ends) {
    return computer_.values_of_key(path, ends);
}

void WaitingComputer::write_value(const ValueTarget& target, const StoredValue& value) {
    computer_.write_value(target, value);
}

void WaitingComputer::delete_value(const ValueTarget& target) {
    computer_.delete_value(target);
}

std::wstring WaitingComputer::backups_folder_of(const std::wstring& folder) const {
    return computer_.backups_folder_of(folder);
}

void WaitingComputer::back_up_keys(const std::vector<KeyBackup>& keys, const std::wstring& folder,
                                   const BackupWritten& written) {
    // The long work calls nothing of the front end: the files are gathered
    // there and told here.
    std::vector<std::wstring> files;
    std::exception_ptr failure;
    run_long([&] {
        try {
            computer_.back_up_keys(keys, folder,
                                   [&files](const std::wstring& file) { files.push_back(file); });
        } catch (...) {
            failure = std::current_exception();
        }
    });
    for (size_t told = 0; told < files.size(); ++told) {
        try {
            written(files[told]);
        } catch (...) {
            // The backups end here: the files not told belong to no change.
            computer_.discard_backups(std::vector<std::wstring>(
                files.begin() + static_cast<std::ptrdiff_t>(told) + 1, files.end()));
            throw;
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

std::vector<std::wstring> WaitingComputer::discard_backups(const std::vector<std::wstring>& files) {
    return computer_.discard_backups(files);
}

void WaitingComputer::check_backups_folder(const std::wstring& folder) {
    computer_.check_backups_folder(folder);
}

// The text of a restore of many thousands of values takes a while to build
// and write, so all of it runs as long work, the reg tool's run included.
void WaitingComputer::import_key(const std::wstring& path,
                                 const std::vector<ImportedValue>& values) {
    run_long([&] { computer_.import_key(path, values); });
}

std::optional<UntouchedSave>
WaitingComputer::save_untouched_start_types_if_missing(const std::wstring& folder) {
    return long_call([&] { return computer_.save_untouched_start_types_if_missing(folder); });
}

// A read of every service the listing cannot vouch for, and a file written:
// long enough on a large computer to be kept off the window's thread.
SavedStartTypes WaitingComputer::save_all_start_types(const std::wstring& folder) {
    return long_call([&] { return computer_.save_all_start_types(folder); });
}

std::unique_ptr<CommandHold> WaitingComputer::hold_for_command() {
    return computer_.hold_for_command();
}

RegistryNameMap<unsigned long> WaitingComputer::all_service_states() {
    return long_call([&] { return computer_.all_service_states(); });
}

RegistryNameMap<ManagerListing> WaitingComputer::all_listed_services() {
    return computer_.all_listed_services();
}

std::vector<std::optional<InEffectFacts>>
WaitingComputer::in_effect_facts(const std::vector<std::wstring>& services) {
    return computer_.in_effect_facts(services);
}

std::vector<ServiceCommandFacts>
WaitingComputer::service_command_facts(const std::vector<std::wstring>& services,
                                       bool with_dependents) {
    return computer_.service_command_facts(services, with_dependents);
}

StopOutcome WaitingComputer::stop_service(const std::wstring& service,
                                          std::chrono::milliseconds limit,
                                          const StopProgressCallback& progress,
                                          std::stop_token leave) {
    return computer_.stop_service(service, limit, waiting_after(progress), std::move(leave));
}

ServiceStepOutcome WaitingComputer::start_service(const std::wstring& service,
                                                  std::chrono::milliseconds limit,
                                                  const StopProgressCallback& progress,
                                                  std::stop_token leave) {
    return computer_.start_service(service, limit, waiting_after(progress), std::move(leave));
}

ServiceStepOutcome WaitingComputer::pause_or_resume_service(const std::wstring& service, bool pause,
                                                            std::chrono::milliseconds limit,
                                                            const StopProgressCallback& progress) {
    return computer_.pause_or_resume_service(service, pause, limit, waiting_after(progress));
}

ManagerOutcome WaitingComputer::set_start_type_through_manager(const std::wstring& service,
                                                               ManagerSetting setting,
                                                               std::uint32_t number) {
    return computer_.set_start_type_through_manager(service, setting, number);
}

std::vector<std::optional<ManagerStartType>>
WaitingComputer::start_types_in_manager(const std::vector<std::wstring>& services,
                                        UnaskedService unasked) {
    return computer_.start_types_in_manager(services, unasked);
}

std::optional<ServiceDetails> WaitingComputer::service_details(const std::wstring& service) {
    return computer_.service_details(service);
}

std::optional<std::vector<ServiceMatch>> WaitingComputer::find_services(const std::wstring& query,
                                                                        std::stop_token stop) {
    return computer_.find_services(query, std::move(stop));
}

void WaitingComputer::warm_up_service_listing(std::stop_token stop) {
    computer_.warm_up_service_listing(std::move(stop));
}

bool WaitingComputer::follow_service_changes(std::function<void()> changed) {
    return computer_.follow_service_changes(std::move(changed));
}

void WaitingComputer::stop_following_service_changes() {
    computer_.stop_following_service_changes();
}

std::vector<CurrentStartType>
WaitingComputer::start_types(const std::optional<std::vector<std::wstring>>& services) {
    return computer_.start_types(services);
}

std::vector<WindowsNames> WaitingComputer::windows_names(const std::vector<StoredNames>& services,
                                                         bool with_descriptions) {
    return computer_.windows_names(services, with_descriptions);
}

std::optional<StartTypeExtras> WaitingComputer::start_type_extras(const std::wstring& service) {
    return computer_.start_type_extras(service);
}

std::vector<std::wstring>
WaitingComputer::trigger_started(const std::vector<std::wstring>& services) {
    return computer_.trigger_started(services);
}

std::vector<ServiceWarning>
WaitingComputer::service_warnings(const std::vector<StartChange>& changes) {
    return long_call([&] { return computer_.service_warnings(changes); });
}

std::optional<std::wstring> WaitingComputer::remote_name() const {
    return computer_.remote_name();
}

bool WaitingComputer::is_admin() {
    return computer_.is_admin();
}
