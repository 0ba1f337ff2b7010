#include "text/registry_name.h"

#include "text/unicode_text.h"

#include <algorithm>
#include <type_traits>

namespace {

// Unsigned, so that units above 0x7FFF order after ASCII on every platform.
std::make_unsigned_t<wchar_t> upper_unit(wchar_t unit) {
    return static_cast<std::make_unsigned_t<wchar_t>>(upper_case_unit(unit));
}

} // namespace

bool same_registry_name(std::wstring_view left, std::wstring_view right) {
    if (left.size() != right.size())
        return false;
    for (std::size_t index = 0; index < left.size(); ++index)
        if (left[index] != right[index] && upper_unit(left[index]) != upper_unit(right[index]))
            return false;
    return true;
}

std::weak_ordering compare_registry_names(std::wstring_view left, std::wstring_view right) {
    const std::size_t common = std::min(left.size(), right.size());
    for (std::size_t index = 0; index < common; ++index) {
        if (left[index] == right[index])
            continue;
        const auto left_unit = upper_unit(left[index]);
        const auto right_unit = upper_unit(right[index]);
        if (left_unit != right_unit)
            return left_unit < right_unit ? std::weak_ordering::less : std::weak_ordering::greater;
    }
    return left.size() <=> right.size();
}

std::wstring registry_name_key(std::wstring_view name) {
    std::wstring key(name);
    std::transform(key.begin(), key.end(), key.begin(), upper_case_unit);
    return key;
}

std::wstring registry_key_identity(std::wstring_view root_short, std::wstring_view subkey) {
    std::wstring identity(root_short);
    identity += L'\\';
    identity += registry_name_key(subkey);
    return identity;
}

std::wstring registry_value_identity(std::wstring_view key_identity, std::wstring_view value_name) {
    std::wstring identity(key_identity);
    identity += L'\0';
    identity += registry_name_key(value_name);
    return identity;
}

std::size_t RegistryNameHash::operator()(std::wstring_view name) const {
    return std::hash<std::wstring>{}(registry_name_key(name));
}
