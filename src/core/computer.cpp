/*
 * Answers narrow questions through the bulk calls of one role: named values become one read_values
 * batch, a few states a lookup in the manager's full list, one start type a list of one. Nothing
 * is kept between calls, and exceptions pass to the caller.
 */
#include "core/computer.h"

#include <unordered_map>

std::vector<std::optional<StoredValue>> values_named(RegistryValues& registry,
                                                     const std::wstring& path, PathEnds ends,
                                                     const std::vector<std::wstring>& names) {
    std::vector<ValueTarget> targets;
    targets.reserve(names.size());
    for (const std::wstring& name : names)
        targets.push_back(ValueTarget{path, name, ends});
    std::vector<std::optional<StoredValue>> values;
    values.reserve(names.size());
    // Two layers collapse into one here; the returned vector lives until the loop ends, so its
    // values can be moved out.
    for (std::optional<std::optional<StoredValue>>& read : registry.read_values(targets))
        values.push_back(read ? std::move(*read) : std::nullopt); // unreadable counts as missing
    return values;
}

std::vector<std::optional<ServiceState>>
service_states_of(ServiceManager& manager, const std::vector<std::wstring>& services) {
    const RegistryNameMap<unsigned long> all = manager.all_service_states();
    std::vector<std::optional<ServiceState>> states;
    states.reserve(services.size());
    for (const std::wstring& service : services) {
        const auto found = all.find(service);
        // The cast keeps the number, so ServiceState must number states as the manager does.
        states.push_back(found == all.end() ? std::nullopt
                                            : std::optional<ServiceState>(
                                                  static_cast<ServiceState>(found->second)));
    }
    return states;
}

std::optional<ManagerStartType> start_type_in_manager(ServiceManager& manager,
                                                      const std::wstring& service) {
    // With `fails`, an unaskable service throws instead of looking like an unknown one.
    std::vector<std::optional<ManagerStartType>> types =
        manager.start_types_in_manager({service}, UnaskedService::fails);
    return types.empty() ? std::nullopt : std::move(types.front());
}

std::vector<CurrentStartType> current_start_types(ServiceListing& listing) {
    return listing.start_types(std::nullopt);
}

std::vector<CurrentStartType> start_types_of(ServiceListing& listing,
                                             const std::vector<std::wstring>& services) {
    // An empty list still counts as given, unlike std::nullopt, which asks for every service.
    return listing.start_types(services);
}
