#include "core/service_properties_choices.h"

#include "text/registry_name.h"

#include <algorithm>

namespace {

constexpr std::uint32_t DRIVER_BITS =
    0x1 | 0x2; // SERVICE_KERNEL_DRIVER, SERVICE_FILE_SYSTEM_DRIVER
constexpr std::uint32_t BOOT = 0;
constexpr std::uint32_t SYSTEM = 1;
constexpr std::uint32_t AUTOMATIC = 2;
constexpr std::uint32_t MANUAL = 3;
constexpr std::uint32_t DISABLED = 4;
// DependOnService marks a group name with it (SC_GROUP_IDENTIFIER).
constexpr wchar_t GROUP_MARK = L'+';

bool names_group(const std::wstring& entry, const std::wstring& group) {
    return entry.size() > 1 && entry.front() == GROUP_MARK &&
           same_registry_name(std::wstring_view(entry).substr(1), group);
}

void sort_by_name(std::vector<DependencyEntry>& entries) {
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return registry_name_key(a.name) < registry_name_key(b.name);
    });
}

bool has_group(const std::vector<DependencyEntry>& entries, const std::wstring& group) {
    return std::any_of(entries.begin(), entries.end(), [&](const DependencyEntry& entry) {
        return entry.group && same_registry_name(entry.name, group);
    });
}

} // namespace

std::vector<PropertiesStartType> offered_start_types(std::optional<std::uint32_t> type) {
    std::vector<PropertiesStartType> offered{
        PropertiesStartType::delayed_automatic, PropertiesStartType::automatic,
        PropertiesStartType::manual, PropertiesStartType::disabled};
    if (type && (*type & DRIVER_BITS)) {
        offered.push_back(PropertiesStartType::boot);
        offered.push_back(PropertiesStartType::system);
    }
    return offered;
}

std::wstring properties_start_type_name(PropertiesStartType start) {
    switch (start) {
    case PropertiesStartType::delayed_automatic:
        return L"Automatic (Delayed Start)";
    case PropertiesStartType::automatic:
        return L"Automatic";
    case PropertiesStartType::manual:
        return L"Manual";
    case PropertiesStartType::disabled:
        return L"Disabled";
    case PropertiesStartType::boot:
        return L"Boot";
    case PropertiesStartType::system:
        break;
    }
    return L"System";
}

std::optional<PropertiesStartType> present_start_type(std::optional<std::uint32_t> start,
                                                      bool delayed) {
    if (!start)
        return std::nullopt;
    switch (*start) {
    case BOOT:
        return PropertiesStartType::boot;
    case SYSTEM:
        return PropertiesStartType::system;
    case AUTOMATIC:
        return delayed ? PropertiesStartType::delayed_automatic : PropertiesStartType::automatic;
    case MANUAL:
        return PropertiesStartType::manual;
    case DISABLED:
        return PropertiesStartType::disabled;
    default:
        return std::nullopt;
    }
}

std::optional<StartChoice> table_choice_of(PropertiesStartType start) {
    switch (start) {
    case PropertiesStartType::delayed_automatic:
        return StartChoice::delayed_automatic;
    case PropertiesStartType::automatic:
        return StartChoice::automatic;
    case PropertiesStartType::manual:
        return StartChoice::manual;
    case PropertiesStartType::disabled:
        return StartChoice::disabled;
    case PropertiesStartType::boot:
    case PropertiesStartType::system:
        break;
    }
    return std::nullopt;
}

StartTypeChoice start_type_choice_of(PropertiesStartType start) {
    if (std::optional<StartChoice> choice = table_choice_of(start))
        return start_type_choice(*choice);
    return StartTypeChoice{start == PropertiesStartType::boot ? BOOT : SYSTEM, std::nullopt};
}

StateButtons state_buttons(std::optional<ServiceState> state, std::uint32_t accepted,
                           std::optional<std::uint32_t> start) {
    StateButtons buttons;
    if (!state)
        return buttons;
    const bool stops = (accepted & ACCEPTS_STOP) != 0;
    const bool pauses = (accepted & ACCEPTS_PAUSE_CONTINUE) != 0;
    switch (*state) {
    case ServiceState::stopped:
        buttons.start = start != DISABLED;
        break;
    case ServiceState::running:
        buttons.stop = stops;
        buttons.pause = pauses;
        break;
    case ServiceState::paused:
        buttons.stop = stops;
        buttons.resume = pauses;
        break;
    case ServiceState::start_pending:
    case ServiceState::stop_pending:
    case ServiceState::continue_pending:
    case ServiceState::pause_pending:
        break; // a state on its way: no button until it settles
    }
    return buttons;
}

DependencyIndex::DependencyIndex(const std::vector<ServiceLinks>& all_links) : links_(all_links) {
    for (size_t index = 0; index < links_.size(); ++index)
        by_name_.emplace(registry_name_key(links_[index].service), index);
}

const ServiceLinks* DependencyIndex::links_of(const std::wstring& service) const {
    const auto found = by_name_.find(registry_name_key(service));
    return found == by_name_.end() ? nullptr : &links_[found->second];
}

std::vector<DependencyEntry> DependencyIndex::depends_on(const DependencyEntry& entry) const {
    std::vector<DependencyEntry> found;
    if (entry.group) {
        for (const ServiceLinks& links : links_)
            if (!links.group.empty() && same_registry_name(links.group, entry.name))
                found.push_back({links.service, false});
        sort_by_name(found);
        return found;
    }
    const ServiceLinks* links = links_of(entry.name);
    if (!links)
        return found;
    for (const std::wstring& item : links->on_services) {
        if (item.size() > 1 && item.front() == GROUP_MARK)
            found.push_back({item.substr(1), true});
        else if (!item.empty())
            found.push_back({item, false});
    }
    for (const std::wstring& group : links->on_groups)
        if (!has_group(found, group))
            found.push_back({group, true});
    return found;
}

std::vector<DependencyEntry> DependencyIndex::dependents(const DependencyEntry& entry) const {
    std::vector<DependencyEntry> by_name;
    std::vector<DependencyEntry> by_group;
    const ServiceLinks* own = entry.group ? nullptr : links_of(entry.name);
    const std::wstring group = entry.group ? entry.name : (own ? own->group : std::wstring());
    for (const ServiceLinks& links : links_) {
        if (!entry.group && same_registry_name(links.service, entry.name))
            continue;
        const bool names_it =
            !entry.group && std::any_of(links.on_services.begin(), links.on_services.end(),
                                        [&](const std::wstring& item) {
                                            return same_registry_name(item, entry.name);
                                        });
        const bool names_its_group =
            !group.empty() &&
            (std::any_of(
                 links.on_groups.begin(), links.on_groups.end(),
                 [&](const std::wstring& item) { return same_registry_name(item, group); }) ||
             std::any_of(links.on_services.begin(), links.on_services.end(),
                         [&](const std::wstring& item) { return names_group(item, group); }));
        if (names_it)
            by_name.push_back({links.service, false});
        else if (names_its_group)
            by_group.push_back({links.service, false});
    }
    sort_by_name(by_name);
    sort_by_name(by_group);
    by_name.insert(by_name.end(), by_group.begin(), by_group.end());
    return by_name;
}
