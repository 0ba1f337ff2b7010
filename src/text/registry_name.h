// Key and value names compared the way the registry compares them: each UTF-16
// unit upper-cased on its own (upper_case_unit), then unit for unit. So
// "Start" and "START" are one name, while "Straße" and "STRASSE", the Kelvin
// sign and "K", or ı and "I", are two. The same rule everywhere keeps a backup check, a
// restore comparison and a service look-up from ever mistaking one name for
// another that the registry holds apart.
#pragma once

#include <compare>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

// True when the registry treats both as the same key or value name (or path).
bool same_registry_name(std::wstring_view left, std::wstring_view right);

// The order of the registry's case-insensitive compare: upper-cased units as
// unsigned numbers, a prefix before the longer name.
std::weak_ordering compare_registry_names(std::wstring_view left, std::wstring_view right);

// The name with every unit upper-cased: two names are the same exactly when
// their keys are equal, so the key can index a map or a hash.
std::wstring registry_name_key(std::wstring_view name);

// The one rule for "same key" and "same value": two paths name one key when
// they open the same root (its short name, "HKLM") and their subkeys are the
// same registry name; two values are one when their keys are and their names
// are the same registry name. The identities are texts equal exactly then,
// so thousands of targets are grouped by key without comparing each with
// every other. No root's short name holds a backslash and no key or value
// name a NUL, so the joined texts never run into each other.
std::wstring registry_key_identity(std::wstring_view root_short, std::wstring_view subkey);
std::wstring registry_value_identity(std::wstring_view key_identity, std::wstring_view value_name);

// For ordered containers keyed by names (transparent: looks up string views).
struct RegistryNameLess {
    using is_transparent = void;
    bool operator()(std::wstring_view left, std::wstring_view right) const {
        return compare_registry_names(left, right) < 0;
    }
};

// For unordered containers keyed by names.
struct RegistryNameHash {
    using is_transparent = void;
    std::size_t operator()(std::wstring_view name) const;
};
struct RegistryNameEqual {
    using is_transparent = void;
    bool operator()(std::wstring_view left, std::wstring_view right) const {
        return same_registry_name(left, right);
    }
};

template <class Value> using RegistryNameMap = std::map<std::wstring, Value, RegistryNameLess>;
