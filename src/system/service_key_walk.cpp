#include "system/service_key_walk.h"

#include "registry_data/errors.h"
#include "system/registry_access.h"
#include "system/system_error.h"

#include <array>
#include <cstdint>
#include <string>

namespace {

// Registry key names are at most 255 characters.
constexpr DWORD NAME_CHARS = 256;

std::uint64_t ticks_of(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

DWORD subkey_count(HKEY key) {
    DWORD count = 0;
    const LONG status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS)
        throw_system_error(status);
    return count;
}

} // namespace

void walk_service_keys(HKEY services,
                       const std::function<bool(const EnumeratedServiceKey&)>& visit) {
    const DWORD count = subkey_count(services);
    std::array<wchar_t, NAME_CHARS> name;
    for (DWORD index = 0; index < count; ++index) {
        DWORD length = static_cast<DWORD>(name.size());
        FILETIME written{};
        // ERROR_NO_MORE_ITEMS before the count fails the walk as well: keys
        // were removed, and the indices after them moved.
        const LONG status = RegEnumKeyExW(services, index, name.data(), &length, nullptr, nullptr,
                                          nullptr, &written);
        if (status != ERROR_SUCCESS)
            throw_system_error(status);
        if (!visit(EnumeratedServiceKey{std::wstring_view(name.data(), length), ticks_of(written)}))
            return;
    }
}

std::optional<unique_hkey> open_walked_key(HKEY services, std::wstring_view name, REGSAM access) {
    try {
        return open_registry_key(services, name, access);
    } catch (const SystemError&) {
        return std::nullopt;
    }
}
