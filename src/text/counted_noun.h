// A number with its noun in the right form: "1 service", "2 services".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The number with a comma between each group of three digits: "3,000",
// "1,234,567"; as the program shows counts of many.
std::wstring grouped_number(std::size_t number);

// "{count} {one}" for exactly one, "{count} {many}" for any other count (0 included).
std::wstring counted(std::size_t count, std::wstring_view one, std::wstring_view many);

// The plain English nouns the program counts: "1 service", "3 services".
inline std::wstring counted_services(std::size_t count) {
    return counted(count, L"service", L"services");
}
inline std::wstring counted_values(std::size_t count) {
    return counted(count, L"value", L"values");
}
