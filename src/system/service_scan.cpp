#include "system/service_scan.h"
#include "system/computer_roots.h"

#include "registry_data/errors.h"
#include "system/registry_access.h"

#include <array>
#include <cstdint>

namespace {

std::wstring_view subkey_name_at(HKEY key, DWORD index, std::array<wchar_t, KEY_NAME_CHARS>& name) {
    DWORD length = static_cast<DWORD>(name.size());
    const LONG status =
        RegEnumKeyExW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS)
        throw_system_error(status);
    return std::wstring_view(name.data(), length);
}

} // namespace

DWORD count_subkeys(HKEY key) {
    DWORD count = 0;
    const LONG status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS)
        throw_system_error(status);
    return count;
}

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
    const DWORD count = count_subkeys(services.get());

    std::vector<ServiceMatch> matches;
    std::array<wchar_t, KEY_NAME_CHARS> name_buffer;
    std::wstring search_text;
    for (DWORD index = 0; index < count; ++index) {
        // A name that cannot be read fails the whole scan: no partial list.
        const std::wstring_view key_name = subkey_name_at(services.get(), index, name_buffer);
        ServiceValues values;
        try {
            values = read_service_values(services.get(), key_name);
        } catch (const SystemError&) {
            continue; // an unreadable service is left out without a report
        }
        if (service_matches(query, key_name, values, search_text))
            matches.push_back(service_match(key_name, std::move(values)));
    }
    return matches;
}
