#include "memory_computer.h"
#include "core/manager_refusal.h"
#include "core/start_type_in_effect.h"
#include "core/service_wait.h"

#include "registry_data/stored_value.h"
#include "text/registry_name.h"

#include <algorithm>

namespace {

std::wstring where(const ValueTarget& target) {
    return target.path + L"\\" + target.name;
}

} // namespace

MemoryComputer::Key* MemoryComputer::find_key(const std::wstring& path) {
    for (Key& key : keys_)
        if (same_registry_name(key.path, path))
            return &key;
    return nullptr;
}

const MemoryComputer::Key* MemoryComputer::find_key(const std::wstring& path) const {
    return const_cast<MemoryComputer*>(this)->find_key(path);
}

void MemoryComputer::set(const std::wstring& path, const std::wstring& name, StoredValue value) {
    Key* key = find_key(path);
    if (!key) {
        keys_.push_back({path, {}});
        key = &keys_.back();
    }
    for (auto& [held_name, held] : key->values)
        if (same_registry_name(held_name, name)) {
            held = std::move(value);
            return;
        }
    key->values.emplace_back(name, std::move(value));
}

std::optional<StoredValue> MemoryComputer::value(const std::wstring& path,
                                                 const std::wstring& name) const {
    const Key* key = find_key(path);
    if (!key)
        return std::nullopt;
    for (const auto& [held_name, held] : key->values)
        if (same_registry_name(held_name, name))
            return held;
    return std::nullopt;
}

std::vector<std::wstring> MemoryComputer::writes() const {
    std::vector<std::wstring> entries;
    for (const std::wstring& entry : journal)
        if (entry.starts_with(L"write ") || entry.starts_with(L"delete ") ||
            entry.starts_with(L"import "))
            entries.push_back(entry);
    return entries;
}

std::vector<std::wstring> MemoryComputer::backups() const {
    std::vector<std::wstring> entries;
    for (const std::wstring& entry : journal)
        if (entry.starts_with(L"backup "))
            entries.push_back(entry);
    return entries;
}

std::optional<StoredValue> MemoryComputer::read_value(const ValueTarget& target) {
    if (!find_key(target.path))
        throw AppError(L"The system cannot find the file specified.");
    return value(target.path, target.name);
}

bool MemoryComputer::key_exists(const std::wstring& path, PathEnds) {
    return find_key(path) != nullptr;
}

void MemoryComputer::write_value(const ValueTarget& target, const StoredValue& stored) {
    if (!find_key(target.path))
        throw AppError(L"The system cannot find the file specified.");
    // As Windows refuses it: the system's number with its words.
    if (failing_writes.contains(where(target)))
        throw SystemError(5, L"Access is denied.");
    if (writes_before_connection_lost && writes().size() >= *writes_before_connection_lost)
        throw ConnectionLost(L"The connection to " + name.value_or(L"the computer") +
                             L" was lost: The RPC server is unavailable.");
    journal.push_back(L"write " + where(target));
    if (!misreported_writes.contains(where(target)))
        set(target.path, target.name, stored);
    if (after_each_write)
        after_each_write(*this, target);
}

void MemoryComputer::delete_value(const ValueTarget& target) {
    Key* key = find_key(target.path);
    if (!key)
        throw AppError(L"The system cannot find the file specified.");
    auto found = std::find_if(key->values.begin(), key->values.end(), [&](const auto& held) {
        return same_registry_name(held.first, target.name);
    });
    if (found == key->values.end())
        throw AppError(L"The system cannot find the file specified.");
    journal.push_back(L"delete " + where(target));
    key->values.erase(found);
}

void MemoryComputer::back_up_keys(const std::vector<KeyBackup>& keys, const std::wstring&,
                                  const BackupWritten& written) {
    for (size_t index = 0; index < keys.size(); ++index) {
        if (folder_refusal)
            throw BackupFailed(index, *folder_refusal);
        if (failing_backups.contains(keys[index].path) || !find_key(keys[index].path))
            throw BackupFailed(index, L"reg export ended with 1.");
        journal.push_back(L"backup " + keys[index].path);
        written(keys[index].path + L".reg");
    }
    if (after_backups)
        after_backups(*this);
}

std::vector<std::wstring> MemoryComputer::discard_backups(const std::vector<std::wstring>& files) {
    for (const std::wstring& file : files)
        journal.push_back(L"discard " + file);
    return {};
}

void MemoryComputer::check_backups_folder(const std::wstring&) {
    if (folder_refusal)
        throw AppError(*folder_refusal);
}

void MemoryComputer::import_key(const std::wstring& path,
                                const std::vector<ImportedValue>& values) {
    journal.push_back(L"import " + path);
    if (!find_key(path))
        keys_.push_back({path, {}});
    for (const ImportedValue& imported : values) {
        if (failing_writes.contains(path + L"\\" + imported.name))
            continue; // the import leaves this value as it was
        if (imported.value)
            set(path, imported.name, *imported.value);
        else if (Key* key = find_key(path))
            std::erase_if(key->values, [&](const auto& held) {
                return same_registry_name(held.first, imported.name);
            });
    }
}

std::vector<ServiceWarning>
MemoryComputer::service_warnings(const std::vector<StartChange>& changes) {
    if (guard_fails)
        throw AppError(L"The guard could not read the services key.");
    std::vector<ServiceWarning> found;
    for (const StartChange& change : changes)
        if (auto reasons = warnings.find(change.service); reasons != warnings.end())
            found.push_back({change.service, reasons->second, display_name_of(change.service),
                             WarningKinds{.critical = true}});
    return found;
}

StopOutcome MemoryComputer::stop_service(const std::wstring& service, std::chrono::milliseconds,
                                         const StopProgressCallback& progress,
                                         std::stop_token leave) {
    journal.push_back(L"stop " + service);
    // The service takes 12 s to stop: progress twice, unless the wait is left.
    for (int seconds = 1; seconds <= 12; ++seconds) {
        if (leave.stop_requested())
            return {false, L"Stopped waiting for " + service + L"; it goes on stopping."};
        progress(std::chrono::seconds(seconds));
    }
    states[service] = ServiceState::stopped;
    return {true, service + L" stopped."};
}

std::vector<ServiceCommandFacts>
MemoryComputer::service_command_facts(const std::vector<std::wstring>& services,
                                      bool with_dependents) {
    std::vector<ServiceCommandFacts> facts;
    for (const std::wstring& service : services) {
        ServiceCommandFacts one{service, std::nullopt, std::nullopt};
        if (auto found = states.find(service); found != states.end())
            one.state = found->second;
        if (auto found = warnings.find(service); with_dependents && found != warnings.end())
            one.dependents = ServiceWarning{service, found->second, L"", {.dependents = true}};
        facts.push_back(std::move(one));
    }
    return facts;
}

ServiceStepOutcome MemoryComputer::start_service(const std::wstring& service,
                                                 std::chrono::milliseconds,
                                                 const StopProgressCallback&, std::stop_token) {
    journal.push_back(L"start " + service);
    states[service] = ServiceState::running;
    return {true, service + L" started."};
}

namespace {

// FormatMessage's English words for the codes the tests give the manager.
std::wstring system_words_of(std::uint32_t code) {
    switch (code) {
    case manager_error::access_denied:
        return L"Access is denied.";
    case manager_error::invalid_parameter:
        return L"The parameter is incorrect.";
    default:
        return L"Error " + std::to_wstring(code) + L".";
    }
}

} // namespace

void MemoryComputer::add_per_user_service(const std::wstring& template_name,
                                          const std::wstring& instance, std::uint32_t start) {
    const std::wstring services = L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\";
    set_dword(services + template_name, L"Type", 0x60);
    set_dword(services + template_name, L"Start", start);
    set_dword(services + instance, L"Type", 0xE0);
    set_dword(services + instance, L"Start", start);
    manager[template_name] = ManagerStartType{start, false};
    manager[instance] = ManagerStartType{start, false};
    manager_errors[instance] = manager_error::invalid_parameter;
}

ManagerOutcome MemoryComputer::set_start_type_through_manager(const std::wstring& service,
                                                              ManagerSetting setting,
                                                              std::uint32_t number) {
    auto known = manager.find(service);
    if (known == manager.end())
        return {ManagerAnswer::not_known,
                L"the Service Control Manager does not know this service yet", std::nullopt};
    const bool start = setting == ManagerSetting::start_type;
    const auto& refusals = start ? manager_refuses : manager_refuses_delayed;
    if (auto refused = refusals.find(service); refused != refusals.end())
        return {ManagerAnswer::refused, refused->second, std::nullopt};
    if (auto error = manager_errors.find(service); error != manager_errors.end())
        return manager_outcome_of_error(error->second, setting, number,
                                        system_words_of(error->second));
    const std::wstring key = L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\" + service;
    if (start && number <= 1 && manager_takes_boot_only_for_drivers) {
        const std::optional<StoredValue> type = value(key, L"Type");
        const std::optional<WholeNumber> bits = type ? stored_whole_number(*type) : std::nullopt;
        const std::optional<std::uint32_t> dword = bits ? bits->to_dword() : std::nullopt;
        if (!dword || (*dword & 0x0F) == 0)
            return manager_outcome_of_error(manager_error::invalid_parameter, setting, number,
                                            system_words_of(manager_error::invalid_parameter));
    }
    journal.push_back(L"manager " + service + (start ? L" start " : L" delayed ") +
                      std::to_wstring(number));
    // A misreporting manager changes the registry and keeps using the old.
    if (start && !manager_misreports.contains(service))
        known->second.start = number;
    else if (!manager_misreports.contains(service))
        known->second.delayed = number == 1;
    set_dword(key, start ? L"Start" : L"DelayedAutostart", number);
    if (Key* held = find_key(key))
        std::erase_if(held->values,
                      [&](const auto& value) { return manager_drops.contains(value.first); });
    return {ManagerAnswer::applied, L"", std::nullopt};
}

std::vector<std::optional<ManagerStartType>>
MemoryComputer::start_types_in_manager(const std::vector<std::wstring>& services,
                                       UnaskedService) {
    std::vector<std::optional<ManagerStartType>> types;
    for (const std::wstring& service : services) {
        auto known = manager.find(service);
        types.push_back(known == manager.end() ? std::nullopt
                                               : std::optional<ManagerStartType>(known->second));
    }
    return types;
}

std::vector<std::wstring>
MemoryComputer::trigger_started(const std::vector<std::wstring>& services) {
    std::vector<std::wstring> found;
    for (const std::wstring& service : services)
        if (triggered.contains(service))
            found.push_back(service);
    return found;
}

std::optional<UntouchedSave>
MemoryComputer::save_untouched_start_types_if_missing(const std::wstring& folder) {
    if (folder_refusal && !untouched_saved)
        throw AppError(*folder_refusal);
    journal.push_back(folder.empty() ? L"save untouched" : L"save untouched into " + folder);
    if (untouched_saved)
        return std::nullopt;
    untouched_saved = true;
    return UntouchedSave{L"untouched.reg", keys_.size()};
}

bool ScriptedFrontEnd::ask(QuestionKind kind, std::wstring_view title, std::wstring_view text) {
    questions.push_back({kind, std::wstring(title), std::wstring(text)});
    events.push_back(L"ask " + std::wstring(title));
    const size_t index = questions.size() - 1;
    return index < answers.size() && answers[index];
}

CheckedAnswer ScriptedFrontEnd::ask_with_check(QuestionKind kind, std::wstring_view title,
                                               std::wstring_view text, std::wstring_view check) {
    const size_t index = check_texts.size();
    check_texts.emplace_back(check);
    const bool yes = ask(kind, title, text);
    return CheckedAnswer{yes, yes && index < checks.size() && checks[index]};
}

void ScriptedFrontEnd::tell_information(std::wstring_view title, std::wstring_view text) {
    events.push_back(L"info " + std::wstring(title) + L": " + std::wstring(text));
}

void ScriptedFrontEnd::tell_error(std::wstring_view title, std::wstring_view text) {
    events.push_back(L"error " + std::wstring(title) + L": " + std::wstring(text));
}

void ScriptedFrontEnd::service_wait(const ServiceWait& wait) {
    waits.push_back(service_wait_text(wait));
}

void ScriptedFrontEnd::log(std::wstring_view text) {
    events.push_back(L"log " + std::wstring(text));
    logs.emplace_back(text);
}

void ScriptedFrontEnd::value_changed(const ValueTarget& target) {
    events.push_back(L"changed " + where(target));
}

void ScriptedFrontEnd::command_finished(const ChangeOutcome& outcome) {
    events.push_back(L"finished");
    outcomes.push_back(outcome);
}

std::vector<std::wstring> ScriptedFrontEnd::titles_asked() const {
    std::vector<std::wstring> titles;
    for (const Question& question : questions)
        titles.push_back(question.title);
    return titles;
}

std::vector<std::wstring> ScriptedFrontEnd::events_starting(std::wstring_view prefix) const {
    std::vector<std::wstring> found;
    for (const std::wstring& event : events)
        if (event.starts_with(prefix))
            found.push_back(event);
    return found;
}

SavedStartTypes MemoryComputer::save_all_start_types(const std::wstring& folder) {
    journal.push_back(folder.empty() ? L"save all" : L"save all into " + folder);
    return {L"start types.reg", every_start_type().size()};
}

namespace {

constexpr std::wstring_view SERVICES_PREFIX =
    L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\";

// The service a key path names directly, when it is a service key.
std::optional<std::wstring> service_of(const std::wstring& path) {
    if (path.size() <= SERVICES_PREFIX.size() ||
        !same_registry_name(std::wstring_view(path).substr(0, SERVICES_PREFIX.size()),
                            SERVICES_PREFIX))
        return std::nullopt;
    std::wstring service = path.substr(SERVICES_PREFIX.size());
    if (service.find(L'\\') != std::wstring::npos)
        return std::nullopt;
    return service;
}

std::optional<std::uint32_t> number_of(const std::optional<StoredValue>& value) {
    if (!value || value->type != stored_type::dword)
        return std::nullopt;
    std::optional<WholeNumber> number = stored_whole_number(*value);
    return number ? number->to_dword() : std::nullopt;
}

} // namespace

std::optional<std::vector<ServiceMatch>> MemoryComputer::find_services(const std::wstring& query,
                                                                       std::stop_token stop) {
    if (stop.stop_requested())
        return std::nullopt;
    std::vector<ServiceMatch> matches;
    for (const CurrentStartType& service : every_start_type()) {
        if (!query.empty() && service.service.find(query) == std::wstring::npos)
            continue;
        ServiceMatch match;
        match.key = service.service;
        if (service.start)
            match.start = WholeNumber::from_unsigned(*service.start);
        const std::wstring path = service_key_path(service.service);
        for (auto [name, field] : {std::pair{L"DisplayName", &match.display},
                                   std::pair{L"Description", &match.description},
                                   std::pair{L"ImagePath", &match.image}})
            if (const std::optional<StoredValue> text = value(path, name))
                *field = stored_value_text(*text);
        matches.push_back(std::move(match));
    }
    return matches;
}

std::wstring MemoryComputer::display_name_of(const std::wstring& service) const {
    const std::optional<StoredValue> name = value(service_key_path(service), L"DisplayName");
    return name ? stored_value_text(*name) : L"";
}

std::vector<WindowsNames> MemoryComputer::windows_names(const std::vector<StoredNames>& services,
                                                        bool with_descriptions) {
    std::vector<WindowsNames> names;
    for (const StoredNames& stored : services)
        names.push_back(windows_names_through(names_cache(), stored, with_descriptions));
    return names;
}

RegistryNameMap<unsigned long> MemoryComputer::all_service_states() {
    if (states_fail)
        throw AppError(L"The Service Control Manager could not be asked.");
    RegistryNameMap<unsigned long> all;
    for (const auto& [service, state] : states)
        all[service] = static_cast<unsigned long>(state);
    return all;
}

std::vector<CurrentStartType>
MemoryComputer::start_types(const std::optional<std::vector<std::wstring>>& services) {
    if (!services)
        return every_start_type();
    std::vector<CurrentStartType> found;
    const std::vector<CurrentStartType> all = every_start_type();
    for (const std::wstring& service : *services)
        for (const CurrentStartType& one : all)
            if (same_registry_name(one.service, service))
                found.push_back({service, one.start, one.delayed_autostart});
    return found;
}

std::vector<CurrentStartType> MemoryComputer::every_start_type() const {
    std::vector<CurrentStartType> all;
    for (const Key& key : keys_)
        if (std::optional<std::wstring> service = service_of(key.path))
            all.push_back({*service, number_of(value(key.path, L"Start")),
                           number_of(value(key.path, L"DelayedAutostart"))});
    return all;
}

std::optional<StartTypeExtras> MemoryComputer::start_type_extras(const std::wstring& service) {
    const std::wstring path = std::wstring(SERVICES_PREFIX) + service;
    if (!find_key(path))
        return std::nullopt;
    StartTypeExtras extras;
    extras.delayed =
        number_of(value(path, L"Start")) == 2u && number_of(value(path, L"DelayedAutostart")) == 1u;
    extras.triggers = triggered.count(service) > 0;
    return extras;
}

std::optional<ServiceDetails> MemoryComputer::service_details(const std::wstring& service) {
    const Key* own = find_key(std::wstring(SERVICES_PREFIX) + service);
    if (!own)
        return std::nullopt;
    auto named_values = [](const Key& key) {
        std::vector<NamedStoredValue> values;
        for (const auto& [name, value] : key.values)
            values.push_back({name, value});
        return values;
    };
    std::vector<ServiceLinks> links;
    for (const Key& key : keys_)
        if (std::optional<std::wstring> name = service_of(key.path))
            links.push_back(service_links_from_values(*name, named_values(key)));
    ServiceDetails details = service_details_from_values(service, named_values(*own), links);
    details.triggers = triggered.contains(service);
    if (auto state = states.find(service); state != states.end())
        details.state = state->second;
    if (auto id = process_ids.find(service); id != process_ids.end())
        details.process_id = id->second;
    if (auto known = manager.find(service); known != manager.end()) {
        details.in_manager = known->second;
        details.delayed = delayed_as_judged(known->second.delayed, details.delayed);
    }
    return details;
}

std::optional<std::vector<NamedStoredValue>> MemoryComputer::values_of_key(const std::wstring& path,
                                                                           PathEnds) {
    const Key* key = find_key(path);
    if (!key)
        return std::nullopt;
    std::vector<NamedStoredValue> values;
    for (const auto& [name, value] : key->values)
        values.push_back({name, value});
    return values;
}

StoredValue MemoryComputer::read_existing_value(const ValueTarget& target) {
    if (!find_key(target.path))
        throw AppError(L"The key " + target.path + L" does not exist.");
    std::optional<StoredValue> found = value(target.path, target.name);
    if (!found)
        throw AppError(L"The key " + target.path + L" has no value named \"" + target.name +
                       L"\".");
    return *found;
}

IndirectStringCache& MemoryComputer::names_cache() {
    if (!names_cache_.cache)
        names_cache_.cache = std::make_unique<IndirectStringCache>([this](const StoredText& stored) {
            ++resolutions[stored.text];
            const auto found = resolvable.find(stored.text);
            return found == resolvable.end() ? std::nullopt : std::optional(found->second);
        });
    return *names_cache_.cache;
}
