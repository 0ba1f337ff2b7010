#include "system/service_scan.h"
#include "system/computer_roots.h"

#include "registry_data/errors.h"
#include "system/registry_access.h"
#include "system/service_key_walk.h"

ServiceValues read_service_values(HKEY services, std::wstring_view key_name) {
    const unique_hkey service = open_registry_key(services, key_name, KEY_READ);
    ServiceValues values;
    values.display = query_value_safe(service.get(), L"DisplayName");
    values.description = query_value_safe(service.get(), L"Description");
    values.image = query_value_safe(service.get(), L"ImagePath");
    values.start = query_dword_safe(service.get(), L"Start");
    values.type = query_dword_safe(service.get(), L"Type");
    values.object_name = query_value_safe(service.get(), L"ObjectName");
    if (values.start == WholeNumber::from_unsigned(AUTOMATIC_START))
        values.delayed_autostart = query_dword_safe(service.get(), L"DelayedAutostart");
    return values;
}

std::vector<ServiceMatch> scan_services(std::wstring_view query, const ComputerRoots& roots) {
    const unique_hkey services = open_services_key(roots, KEY_READ);
    std::vector<ServiceMatch> matches;
    std::wstring search_text;
    walk_service_keys(services.get(), [&](const EnumeratedServiceKey& key) {
        ServiceValues values;
        try {
            values = read_service_values(services.get(), key.name);
        } catch (const SystemError&) {
            return true; // refused or removed: left out without a report
        }
        if (service_matches(query, key.name, values, search_text))
            matches.push_back(service_match(key.name, std::move(values)));
        return true;
    });
    return matches;
}
