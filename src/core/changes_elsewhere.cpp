#include "core/changes_elsewhere.h"

#include "registry_data/start_types.h"
#include "text/registry_name.h"

namespace {

bool same_start(const ServiceMatch& before, const ServiceMatch& after) {
    return before.start == after.start && before.delayed_autostart == after.delayed_autostart;
}

bool delayed(const ServiceMatch& service) {
    return service.start && service.start->to_int64() == AUTOMATIC_START &&
           service.delayed_autostart && service.delayed_autostart->to_int64() != 0;
}

// As Windows' services console names the start types; a number outside
// them as the table shows it.
std::wstring start_type_words(const ServiceMatch& service) {
    if (delayed(service))
        return L"Automatic (Delayed Start)";
    if (service.start)
        if (const std::optional<std::wstring_view> label = start_label(*service.start))
            return std::wstring(*label);
    return format_start_value(service.start);
}

} // namespace

std::vector<ServiceChangedElsewhere>
services_changed_elsewhere(const std::vector<ServiceMatch>& shown,
                           const std::vector<ServiceMatch>& listed) {
    RegistryNameMap<const ServiceMatch*> by_key;
    for (const ServiceMatch& service : listed)
        by_key.emplace(service.key, &service);
    std::vector<ServiceChangedElsewhere> changed;
    for (const ServiceMatch& before : shown) {
        const auto found = by_key.find(before.key);
        if (found == by_key.end() || *found->second == before)
            continue;
        changed.push_back({*found->second, !same_start(before, *found->second)});
    }
    return changed;
}

std::wstring changed_elsewhere_line(const ServiceMatch& service) {
    return service.key + L": start type changed elsewhere to " + start_type_words(service);
}
