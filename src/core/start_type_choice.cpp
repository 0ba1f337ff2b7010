#include "core/start_type_choice.h"

#include "registry_data/start_types.h"

namespace {

// The Start numbers of the three service start types the menu offers.
constexpr std::uint32_t AUTOMATIC = 2;
constexpr std::uint32_t MANUAL = 3;
constexpr std::uint32_t DISABLED = 4;

bool has_delay_set(const ChosenService& service) {
    return service.delayed_autostart && *service.delayed_autostart != WholeNumber::from_unsigned(0);
}

bool writes_delayed_autostart(const StartTypeChoice& choice, const ChosenService& service) {
    if (!choice.delayed_autostart)
        return false;
    return *choice.delayed_autostart != 0 || has_delay_set(service);
}

} // namespace

StartTypeChoice start_type_choice(StartChoice choice) {
    switch (choice) {
    case StartChoice::disabled:
        return {DISABLED, std::nullopt};
    case StartChoice::manual:
        return {MANUAL, std::nullopt};
    case StartChoice::delayed_automatic:
        return {AUTOMATIC, 1u};
    case StartChoice::automatic:
        break;
    }
    return {AUTOMATIC, 0u};
}

std::wstring start_value_entry(const WholeNumber& start) {
    for (std::wstring_view entry : START_TYPE_CHOICES)
        if (parse_dword_from_text(entry) == start)
            return std::wstring(entry);
    return start.to_text();
}

bool choice_reads_delayed_autostart(const StartTypeChoice& choice) {
    return choice.delayed_autostart == 0u;
}

ChangePlan set_start_type_plan(const std::vector<ChosenService>& services,
                               const StartTypeChoice& choice) {
    std::vector<std::wstring> names;
    for (const ChosenService& service : services)
        names.push_back(service.name);
    ChangePlan plan = set_start_plan(names, WholeNumber::from_unsigned(choice.start));
    if (!choice.delayed_autostart)
        return plan;
    // Each key's DelayedAutostart right after its Start: one change of the key.
    std::vector<ValueChange> changes;
    for (size_t index = 0; index < services.size(); ++index) {
        changes.push_back(std::move(plan.changes[index]));
        if (writes_delayed_autostart(choice, services[index]))
            changes.push_back(ValueChange{ValueTarget{service_key_path(services[index].name),
                                                      L"DelayedAutostart", PathEnds::exact},
                                          dword_value(*choice.delayed_autostart),
                                          {},
                                          {}});
    }
    plan.changes = std::move(changes);
    return plan;
}

ChangePlan service_start_apply_plan(std::wstring_view service, std::wstring_view value_text) {
    return apply_dword_plan(
        TypedDword{ValueTarget{service_key_path(service), L"Start", PathEnds::exact},
                   std::wstring(value_text), true, true});
}

ChangePlan table_start_type_plan(const std::vector<ChosenService>& services, StartChoice choice) {
    const StartTypeChoice start = start_type_choice(choice);
    ChangePlan plan = set_start_type_plan(services, start);
    if (services.size() != 1 || plan.changes.size() != 1)
        return plan;
    return service_start_apply_plan(services[0].name,
                                    start_value_entry(WholeNumber::from_unsigned(start.start)));
}
