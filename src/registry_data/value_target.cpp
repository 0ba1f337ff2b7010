#include "registry_data/value_target.h"

#include "text/registry_name.h"

std::wstring key_identity(const ValueTarget& target) {
    try {
        const RegistryLocation location = normalize_registry_path(target.path, target.ends);
        // No subkey holds a NUL, so the root before it keeps the texts apart.
        return std::to_wstring(static_cast<int>(location.root)) + L'\0' +
               registry_name_key(location.subkey);
    } catch (...) {
        return L"\0" + target.path; // a path no machine can open is only itself
    }
}

bool same_key(const ValueTarget& left, const ValueTarget& right) {
    try {
        const RegistryLocation first = normalize_registry_path(left.path, left.ends);
        const RegistryLocation second = normalize_registry_path(right.path, right.ends);
        return first.root == second.root && same_registry_name(first.subkey, second.subkey);
    } catch (...) {
        return left.path == right.path; // a path no machine can open is only itself
    }
}

StoredValue dword_value(std::uint32_t number) {
    return StoredValue{stored_type::dword,
                       {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
                        static_cast<std::uint8_t>(number >> 16),
                        static_cast<std::uint8_t>(number >> 24)}};
}
