#include "core/filter_membership.h"

#include "text/registry_name.h"

#include <unordered_set>

MembershipChange membership_change(const ServiceFilter& filter,
                                   const std::vector<std::wstring>& listed,
                                   const std::vector<FilteredFacts>& found) {
    std::unordered_set<std::wstring> passing;
    MembershipChange change;
    std::unordered_set<std::wstring> listed_keys;
    for (const std::wstring& key : listed)
        listed_keys.insert(registry_name_key(key));
    for (const FilteredFacts& service : found) {
        if (!passes_service_filter(filter, service.start, service.state, service.type))
            continue;
        std::wstring name = registry_name_key(service.key);
        if (!listed_keys.contains(name))
            change.joining.push_back(service.key);
        passing.insert(std::move(name));
    }
    for (const std::wstring& key : listed)
        if (!passing.contains(registry_name_key(key)))
            change.leaving.push_back(key);
    return change;
}
