#include "core/changes_elsewhere.h"

#include "registry_data/start_types.h"
#include "text/counted_noun.h"
#include "text/registry_name.h"

#include <optional>
#include <unordered_map>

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

// Keys of one registry come back spelled as before, so they are looked up
// as they are first; a key whose letter case changed is found by the
// registry's rule, a map made only when needed.
std::vector<ServiceChangedElsewhere>
services_changed_elsewhere(const std::vector<ServiceMatch>& shown,
                           const std::vector<ServiceMatch>& listed) {
    std::unordered_map<std::wstring, const ServiceMatch*> exact;
    exact.reserve(listed.size());
    for (const ServiceMatch& service : listed)
        exact.emplace(service.key, &service);
    std::optional<RegistryNameMap<const ServiceMatch*>> by_rule;
    auto find = [&](const std::wstring& key) -> const ServiceMatch* {
        if (const auto found = exact.find(key); found != exact.end())
            return found->second;
        if (!by_rule) {
            by_rule.emplace();
            for (const ServiceMatch& service : listed)
                by_rule->emplace(service.key, &service);
        }
        const auto found = by_rule->find(key);
        return found == by_rule->end() ? nullptr : found->second;
    };
    std::vector<ServiceChangedElsewhere> changed;
    for (const ServiceMatch& before : shown) {
        const ServiceMatch* now = find(before.key);
        if (!now)
            continue;
        ServiceMatch as_shown = *now;
        as_shown.key = before.key;
        if (as_shown == before)
            continue;
        changed.push_back({std::move(as_shown), !same_start(before, *now)});
    }
    return changed;
}

std::wstring changed_elsewhere_line(const ServiceMatch& service) {
    return service.key + L": start type changed elsewhere to " + start_type_words(service);
}

std::vector<std::wstring>
changed_elsewhere_lines(const std::vector<ServiceChangedElsewhere>& changed, std::size_t named) {
    std::vector<std::wstring> lines;
    std::size_t more = 0;
    for (const ServiceChangedElsewhere& service : changed) {
        if (!service.start_changed)
            continue;
        if (lines.size() < named)
            lines.push_back(changed_elsewhere_line(service.now));
        else
            ++more;
    }
    if (more > 0)
        lines.push_back(counted(more, L"more service", L"more services") +
                        L": start type changed elsewhere");
    return lines;
}
