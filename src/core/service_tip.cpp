#include "core/service_tip.h"

#include "core/change_plan.h"
#include "core/in_effect_texts.h"
#include "registry_data/stored_value.h"

namespace {

std::optional<std::uint32_t> registry_start_type(Computer& computer, const std::wstring& service) {
    const std::optional<WholeNumber> start = service_number(computer, service, L"Start");
    return start ? start->to_dword() : std::nullopt;
}

std::optional<std::uint32_t> manager_start_type(Computer& computer, const std::wstring& service) {
    try {
        if (std::optional<ManagerStartType> in_manager = start_type_in_manager(computer, service))
            return in_manager->start;
    } catch (const AppError&) {
        // The manager unreachable: the registry's word stands alone.
    }
    return std::nullopt;
}

} // namespace

namespace {

std::optional<WholeNumber> number_of(const std::optional<StoredValue>& value) {
    if (!value || value->type == stored_type::dword_big_endian)
        return std::nullopt;
    return stored_whole_number(*value);
}

} // namespace

std::optional<WholeNumber> service_number(Computer& computer, const std::wstring& service,
                                          const std::wstring& value_name) {
    try {
        return number_of(computer.read_value(
            ValueTarget{service_key_path(service), value_name, PathEnds::exact}));
    } catch (const AppError&) {
        return std::nullopt; // an unreadable key has no number to show
    }
}

std::vector<std::optional<WholeNumber>> service_numbers(Computer& computer,
                                                        const std::vector<std::wstring>& services,
                                                        const std::wstring& value_name) {
    std::vector<ValueTarget> targets;
    targets.reserve(services.size());
    for (const std::wstring& service : services)
        targets.push_back(ValueTarget{service_key_path(service), value_name, PathEnds::exact});
    std::vector<std::optional<WholeNumber>> numbers;
    numbers.reserve(services.size());
    for (const std::optional<std::optional<StoredValue>>& value : computer.read_values(targets))
        numbers.push_back(value ? number_of(*value) : std::nullopt);
    numbers.resize(services.size());
    return numbers;
}

std::vector<std::wstring> service_tip_lines(Computer& computer, const std::wstring& service) {
    std::vector<std::wstring> lines;
    try {
        if (std::optional<ServiceState> state = service_states_of(computer, {service}).front())
            lines.push_back(L"State: " + service_state_label(*state));
    } catch (const AppError&) {
        // The SCM unreachable: the tip simply has no state.
    }
    const std::optional<std::uint32_t> registry = registry_start_type(computer, service);
    if (std::optional<StartTypeExtras> extras = computer.start_type_extras(service))
        if (std::optional<std::wstring> named = start_type_with_extras(registry, *extras))
            lines.push_back(L"Start type: " + *named);
    if (std::optional<std::wstring> differs =
            start_type_disagreement_line(registry, manager_start_type(computer, service)))
        lines.push_back(*differs);
    return lines;
}
