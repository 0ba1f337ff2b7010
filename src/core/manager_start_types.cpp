#include "core/manager_start_types.h"

#include "core/change_texts.h"
#include "registry_data/stored_value.h"
#include "text/registry_name.h"

namespace {

// The number the manager is given for a setting; nothing for data it has no
// such setting for (the registry alone takes it).
std::optional<std::uint32_t> manager_number(ManagerSetting setting,
                                            const std::optional<StoredValue>& wanted) {
    if (!wanted) // DelayedAutostart removed: no delayed start
        return setting == ManagerSetting::delayed_start ? std::optional<std::uint32_t>(0)
                                                        : std::nullopt;
    if (wanted->type != stored_type::dword)
        return std::nullopt;
    return stored_whole_number(*wanted)->to_dword();
}

// Start types 0 to 4 and a delayed flag of 0 or 1 are the manager's settings
// (Microsoft Learn: the services key's "Start" entry, range 0-4; and
// "SERVICE_DELAYED_AUTO_START_INFO structure", a BOOL).
bool manager_takes(ManagerSetting setting, std::uint32_t number) {
    return number <= (setting == ManagerSetting::start_type ? 4u : 1u);
}

} // namespace

std::optional<ManagerTarget> manager_target_of(const ValueTarget& target) {
    if (std::optional<std::wstring> service = service_of_start_target(target))
        return ManagerTarget{*service, ManagerSetting::start_type};
    if (!same_registry_name(target.name, L"DelayedAutostart"))
        return std::nullopt;
    if (std::optional<std::wstring> service =
            service_of_start_target(ValueTarget{target.path, L"Start", target.ends}))
        return ManagerTarget{*service, ManagerSetting::delayed_start};
    return std::nullopt;
}

bool ManagerStartTypes::give(const ValueTarget& target, const std::optional<StoredValue>& wanted) {
    const std::optional<ManagerTarget> manager = manager_target_of(target);
    if (!manager)
        return false;
    const std::optional<std::uint32_t> number = manager_number(manager->setting, wanted);
    if (!number)
        return false;
    ManagerOutcome outcome{ManagerAnswer::refused, std::wstring(NO_MANAGER_START_TYPE),
                           std::nullopt};
    if (manager_takes(manager->setting, *number))
        outcome =
            computer_.set_start_type_through_manager(manager->service, manager->setting, *number);
    Record record{target,
                  value_identity(target),
                  *manager,
                  ManagerTaken{*number, outcome},
                  RefusalCase::none,
                  RefusedServiceFacts{}};
    if (outcome.answer != ManagerAnswer::applied) {
        record.facts = read_refused_service_facts(computer_, manager->service);
        record.refusal = refusal_case(outcome, manager->setting, *number, record.facts);
    }
    records_.push_back(std::move(record));
    return outcome.answer == ManagerAnswer::applied;
}

std::optional<std::wstring> ManagerStartTypes::disagreement(const ValueTarget& target) {
    const Record* record = record_of(target);
    if (!record || record->taken.outcome.answer != ManagerAnswer::applied)
        return std::nullopt;
    return manager_disagreement_text(record->manager.service, record->manager.setting,
                                     record->taken.number,
                                     start_type_in_manager(computer_, record->manager.service));
}

void ManagerStartTypes::leave_refused_instance_alone(const ValueTarget& target) const {
    const std::optional<ManagerTarget> manager = manager_target_of(target);
    if (manager && refused_instance(manager->service))
        throw PerUserInstanceLeft{manager->service};
}

std::optional<ManagerStartTypes::RefusedInstance>
ManagerStartTypes::refused_instance(const std::wstring& service) const {
    for (const Record& record : records_)
        if (record.refusal == RefusalCase::per_user_instance &&
            same_registry_name(record.manager.service, service))
            return RefusedInstance{record.taken.outcome, record.facts.template_name};
    return std::nullopt;
}

std::vector<std::wstring> ManagerStartTypes::value_names_taken() const {
    std::vector<std::wstring> names;
    for (const Record& record : records_)
        if (record.taken.outcome.answer == ManagerAnswer::applied)
            names.push_back(record.target.name);
    return names;
}

StartTypeEffect ManagerStartTypes::effect_of(const std::wstring& service,
                                             std::optional<ServiceState> state) {
    StartTypeEffect effect{service, taken(service, ManagerSetting::start_type),
                           taken(service, ManagerSetting::delayed_start), state, std::nullopt};
    for (const Record& record : records_)
        if (record.manager.setting == ManagerSetting::start_type &&
            same_registry_name(record.manager.service, service))
            effect.refusal = record.refusal;
    if (effect.start && effect.start->outcome.answer != ManagerAnswer::applied) {
        try {
            if (std::optional<ManagerStartType> used = start_type_in_manager(computer_, service))
                effect.manager_start = used->start;
        } catch (...) {
            // What the manager uses until the restart is then left unsaid.
        }
    }
    return effect;
}

bool ManagerStartTypes::uses_other_start_type(const ValueTarget& target,
                                              const std::optional<StoredValue>& wanted) {
    const std::optional<std::wstring> service = service_of_start_target(target);
    if (!service || !wanted)
        return false;
    const std::optional<WholeNumber> number = stored_whole_number(*wanted);
    try {
        const std::optional<ManagerStartType> in_effect = start_type_in_manager(computer_, *service);
        return in_effect && number && WholeNumber::from_unsigned(in_effect->start) != *number;
    } catch (const std::exception&) {
        return false; // the manager cannot be asked: the registry's value is all there is
    }
}

std::wstring ManagerStartTypes::what_if_note(const ValueTarget& target) {
    const std::optional<ManagerTarget> manager = manager_target_of(target);
    if (!manager)
        return L"";
    return per_user_what_if_note(read_refused_service_facts(computer_, manager->service));
}

const ManagerStartTypes::Record* ManagerStartTypes::record_of(const ValueTarget& target) const {
    const std::wstring identity = value_identity(target);
    for (auto record = records_.rbegin(); record != records_.rend(); ++record)
        if (record->identity == identity)
            return &*record;
    return nullptr;
}

std::optional<ManagerTaken> ManagerStartTypes::taken(const std::wstring& service,
                                                     ManagerSetting setting) const {
    for (auto record = records_.rbegin(); record != records_.rend(); ++record)
        if (record->manager.setting == setting &&
            same_registry_name(record->manager.service, service))
            return record->taken;
    return std::nullopt;
}
