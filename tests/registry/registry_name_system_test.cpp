// The program's own name rule and the system's case-insensitive ordinal
// compare tell names apart alike, character for character.
#include "text/registry_name.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace {

int system_compare(std::wstring_view left, std::wstring_view right) {
    return CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(),
                                static_cast<int>(right.size()), TRUE);
}

int rule_compare(std::wstring_view left, std::wstring_view right) {
    const std::weak_ordering order = compare_registry_names(left, right);
    return order < 0 ? CSTR_LESS_THAN : order > 0 ? CSTR_GREATER_THAN : CSTR_EQUAL;
}

std::wstring unit_text(unsigned unit) {
    return std::wstring(1, static_cast<wchar_t>(unit));
}

TEST(RegistryNameAgainstSystem, NamesThatCaseFoldingWouldJoin) {
    const std::vector<std::pair<std::wstring, std::wstring>> pairs = {
        {L"Stra\u00DFe", L"STRASSE"}, {L"\u00DF", L"\u1E9E"},   {L"\u212A", L"K"},
        {L"\u212A", L"k"},            {L"\u0131", L"I"},        {L"\u0131", L"i"},
        {L"\u0130", L"i"},            {L"\u017F", L"S"},        {L"\u017F", L"s"},
        {L"\u03C2", L"\u03A3"},       {L"\u03C2", L"\u03C3"},   {L"\u01C4", L"\u01C5"},
        {L"\u01C5", L"\u01C6"},       {L"\u01C4", L"\u01C6"},   {L"Wert\u00DF", L"WertSS"},
        {L"Start", L"START"},         {L"\U00010428", L"\U00010400"},
    };
    for (const auto& [left, right] : pairs) {
        SCOPED_TRACE(testing::PrintToString(left) + " / " + testing::PrintToString(right));
        const int system = system_compare(left, right);
        ASSERT_NE(system, 0) << "CompareStringOrdinal failed";
        EXPECT_EQ(same_registry_name(left, right), system == CSTR_EQUAL);
        EXPECT_EQ(rule_compare(left, right), system);
    }
}

// Sorted by the program's rule, every unit of the Basic Multilingual Plane
// compares with its neighbour as the system says: the same classes of equal
// units and the same order, so the two rules agree on every pair of names.
TEST(RegistryNameAgainstSystem, EveryUnitOrdersAsTheSystemOrdersIt) {
    std::vector<unsigned> units(0x10000);
    std::iota(units.begin(), units.end(), 0u);
    std::stable_sort(units.begin(), units.end(), [](unsigned left, unsigned right) {
        return compare_registry_names(unit_text(left), unit_text(right)) < 0;
    });
    int disagreements = 0;
    for (size_t index = 1; index < units.size() && disagreements < 10; ++index) {
        const std::wstring left = unit_text(units[index - 1]);
        const std::wstring right = unit_text(units[index]);
        const int system = system_compare(left, right);
        const int rule = rule_compare(left, right);
        if (system != rule) {
            ++disagreements;
            ADD_FAILURE() << std::hex << "U+" << units[index - 1] << " against U+" << units[index]
                          << ": system " << system << ", rule " << rule;
        }
    }
}

} // namespace
