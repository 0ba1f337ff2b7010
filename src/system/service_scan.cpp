#include "system/service_scan.h"
#include "system/computer_roots.h"

#include "registry_data/errors.h"
#include "system/registry_access.h"
#include "text/unicode_text.h"

#include <algorithm>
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

bool is_ascii(std::wstring_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](wchar_t c) { return static_cast<std::uint32_t>(c) < 0x80u; });
}

// Fills search_text (reused across services) with the lower-cased joined fields.
void build_search_text(std::wstring& search_text, std::wstring_view key_name,
                       const ServiceValues& values) {
    search_text.clear();
    search_text.append(key_name);
    search_text += L' ';
    search_text += values.display;
    search_text += L' ';
    search_text += values.description;
    search_text += L' ';
    search_text += values.image;
    if (is_ascii(search_text)) {
        // Full lower-casing maps ASCII exactly so; this spares an allocation per service.
        for (wchar_t& c : search_text) {
            if (c >= L'A' && c <= L'Z')
                c = static_cast<wchar_t>(c + 32);
        }
    } else {
        search_text = to_lower_full(search_text);
    }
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
    if (values.start == WholeNumber::from_unsigned(AUTOMATIC_START))
        values.delayed_autostart = query_dword_safe(service.get(), L"DelayedAutostart");
    return values;
}

bool service_matches(std::wstring_view query, std::wstring_view key_name,
                     const ServiceValues& values, std::wstring& search_text) {
    if (query.empty())
        return true;
    build_search_text(search_text, key_name, values);
    return search_text.find(query) != std::wstring::npos;
}

ServiceMatch service_match(std::wstring_view key_name, ServiceValues values) {
    return ServiceMatch{std::wstring(key_name),        std::move(values.display),
                        std::move(values.start),       std::move(values.image),
                        std::move(values.description), std::move(values.delayed_autostart)};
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
