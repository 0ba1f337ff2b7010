// What a change writes to: one value of one key, and a value exactly as the
// registry holds it. Pure data, shared by the change runner and every machine.
#pragma once

#include "registry_data/registry_path.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ValueTarget {
    std::wstring path; // as shown and used: trimmed when typed, exact when selected
    std::wstring name; // trimmed; empty for the default value
    PathEnds ends = PathEnds::trimmed;
    bool operator==(const ValueTarget&) const = default;
};

// Registry type codes the runner itself needs (the registry's own numbers).
namespace stored_type {
inline constexpr std::uint32_t none = 0;
inline constexpr std::uint32_t sz = 1;
inline constexpr std::uint32_t expand_sz = 2;
inline constexpr std::uint32_t binary = 3;
inline constexpr std::uint32_t dword = 4;
inline constexpr std::uint32_t dword_big_endian = 5;
inline constexpr std::uint32_t link = 6;
inline constexpr std::uint32_t multi_sz = 7;
inline constexpr std::uint32_t resource_list = 8;
inline constexpr std::uint32_t full_resource_descriptor = 9;
inline constexpr std::uint32_t resource_requirements_list = 10;
inline constexpr std::uint32_t qword = 11;
} // namespace stored_type

struct StoredValue {
    std::uint32_t type = stored_type::none;
    std::vector<std::uint8_t> bytes;
    bool operator==(const StoredValue&) const = default;
};

// One value of a key with its name.
struct NamedStoredValue {
    std::wstring name; // empty for the default value
    StoredValue value;
};

// Whether two targets name one key, or one value, by the one rule of
// registry_key_identity (text/registry_name.h): the path as the machine would
// open it (root and subkey) and the value's name, compared as the registry
// compares names. The identities are texts equal exactly when the targets
// are: made once per target, they group thousands of targets by key or by
// value without comparing each with every other.
bool same_key(const ValueTarget& left, const ValueTarget& right);
bool same_value(const ValueTarget& left, const ValueTarget& right);
std::wstring key_identity(const ValueTarget& target);
std::wstring value_identity(const ValueTarget& target);

// A REG_DWORD holding the number (little-endian, as the registry stores it).
StoredValue dword_value(std::uint32_t number);
