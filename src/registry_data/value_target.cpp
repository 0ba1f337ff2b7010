#include "registry_data/value_target.h"

#include "text/registry_name.h"

std::wstring key_identity(const ValueTarget& target) {
    try {
        const RegistryLocation location = normalize_registry_path(target.path, target.ends);
        return registry_key_identity(location.root_short, location.subkey);
    } catch (...) {
        // A path no machine can open is only itself: the NUL before it keeps
        // it apart from every key that opens.
        return std::wstring(1, L'\0') + target.path;
    }
}

std::wstring value_identity(const ValueTarget& target) {
    return registry_value_identity(key_identity(target), target.name);
}

bool same_key(const ValueTarget& left, const ValueTarget& right) {
    return key_identity(left) == key_identity(right);
}

bool same_value(const ValueTarget& left, const ValueTarget& right) {
    return value_identity(left) == value_identity(right);
}

StoredValue dword_value(std::uint32_t number) {
    return StoredValue{stored_type::dword,
                       {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
                        static_cast<std::uint8_t>(number >> 16),
                        static_cast<std::uint8_t>(number >> 24)}};
}
