#include "system/start_type_names.h"
#include "system/computer_roots.h"

#include "core/start_type_in_effect.h"
#include "registry_data/errors.h"
#include "system/registry_access.h"
#include "registry_data/start_types.h"

namespace {

constexpr std::uint32_t AUTOMATIC = 2;

bool has_triggers(HKEY service) {
    try {
        const std::optional<unique_hkey> triggers =
            open_registry_key_if_present(service, L"TriggerInfo", KEY_READ);
        if (!triggers)
            return false; // no TriggerInfo key: no triggers
        DWORD subkeys = 0;
        if (RegQueryInfoKeyW(triggers->get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return false;
        return subkeys > 0;
    } catch (const SystemError&) {
        return false; // a TriggerInfo key that cannot be read shows no triggers
    }
}

} // namespace

std::optional<StartTypeExtras> read_start_type_extras(std::wstring_view service,
                                                      const ComputerRoots& roots,
                                                      std::optional<bool> manager_delayed) {
    try {
        const unique_hkey key = open_service_key(roots, service, KEY_READ);
        StartTypeExtras extras;
        extras.delayed =
            query_dword_safe(key.get(), L"Start") == WholeNumber::from_unsigned(AUTOMATIC) &&
            delayed_as_judged(manager_delayed, query_dword_safe(key.get(), L"DelayedAutostart") ==
                                                   WholeNumber::from_unsigned(1));
        extras.triggers = has_triggers(key.get());
        return extras;
    } catch (const SystemError&) {
        return std::nullopt;
    }
}

bool has_start_triggers(std::wstring_view service, const ComputerRoots& roots) {
    try {
        const unique_hkey key = open_service_key(roots, service, KEY_READ);
        return has_triggers(key.get());
    } catch (const SystemError&) {
        return false;
    }
}
