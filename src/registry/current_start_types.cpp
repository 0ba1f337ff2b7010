#include "registry/current_start_types.h"

#include "registry/registry_access.h"
#include "registry/service_scan.h"
#include "registry/system_error.h"

#include <array>

namespace {

// The DWORD, or nothing when the value is missing or of another type.
std::optional<std::uint32_t> read_dword(HKEY key, const wchar_t* name) {
    DWORD type = REG_NONE;
    DWORD data = 0;
    DWORD size = sizeof data;
    const LONG status =
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof data)
        return std::nullopt;
    return data;
}

CurrentStartType read_start_type(HKEY service, std::wstring name) {
    return CurrentStartType{std::move(name), read_dword(service, L"Start"),
                            read_dword(service, L"DelayedAutostart")};
}

unique_hkey open_services_key() {
    return open_registry_key(HKEY_LOCAL_MACHINE, SERVICES_PATH, KEY_READ);
}

} // namespace

std::vector<CurrentStartType> read_all_current_start_types() {
    const unique_hkey services = open_services_key();
    const DWORD count = count_subkeys(services.get());
    std::vector<CurrentStartType> result;
    result.reserve(count);
    std::array<wchar_t, KEY_NAME_CHARS> name{};
    for (DWORD index = 0; index < count; ++index) {
        DWORD length = static_cast<DWORD>(name.size());
        const LONG status = RegEnumKeyExW(services.get(), index, name.data(), &length, nullptr,
                                          nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            break; // a key deleted meanwhile
        if (status != ERROR_SUCCESS)
            throw_system_error(status);
        HKEY raw = nullptr;
        if (RegOpenKeyExW(services.get(), name.data(), 0, KEY_QUERY_VALUE | KEY_64, &raw) !=
            ERROR_SUCCESS)
            continue;
        const unique_hkey service(raw);
        result.push_back(read_start_type(service.get(), std::wstring(name.data(), length)));
    }
    return result;
}

std::vector<CurrentStartType> read_current_start_types(const std::vector<std::wstring>& names) {
    const unique_hkey services = open_services_key();
    std::vector<CurrentStartType> result;
    for (const std::wstring& name : names) {
        if (name.empty() || name.find(L'\\') != std::wstring::npos)
            continue; // not a service key's name
        HKEY raw = nullptr;
        const LONG status =
            RegOpenKeyExW(services.get(), name.c_str(), 0, KEY_QUERY_VALUE | KEY_64, &raw);
        if (status == ERROR_FILE_NOT_FOUND)
            continue;
        if (status != ERROR_SUCCESS)
            throw_system_error(static_cast<DWORD>(status), L"Could not open the service key " + name);
        const unique_hkey service(raw);
        result.push_back(read_start_type(service.get(), name));
    }
    return result;
}
