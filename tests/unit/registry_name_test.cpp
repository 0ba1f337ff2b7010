#include "text/registry_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Names given as UTF-16 so that the cases read the same on every platform.
std::wstring utf16(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

struct NamePair {
    const char16_t* left;
    const char16_t* right;
    bool same;
};

// The registry upper-cases each unit alone: no full folding (ß is not "ss"),
// no compatibility (the Kelvin and Ångström signs are not K and Å), but simple
// mappings of non-ASCII letters do join names.
constexpr NamePair NAME_PAIRS[] = {
    {u"Start", u"START", true},
    {u"start", u"Start", true},
    {u"", u"", true},
    {u"Start", u"Start ", false},
    {u"Start", u"Star", false},
    {u"ZzStra\u00DFe", u"ZzSTRASSE", false},
    {u"ZzStra\u00DFe", u"ZZSTRA\u00DFE", true},
    {u"Wert\u00DF", u"WertSS", false},
    {u"Wert\u00DF", u"Wert\u1E9E", false}, // capital sharp s: its own upper case
    {u"\u212Aelvin", u"Kelvin", false},
    {u"\u212Aelvin", u"kelvin", false},
    {u"\u212B", u"\u00C5", false}, // Ångström sign
    {u"\u00E5", u"\u00C5", true},
    {u"\u0131", u"I", true},  // dotless i upper-cases to I
    {u"\u0131", u"i", true},
    {u"\u0130", u"i", false}, // I with dot has no simple upper/lower join by upper-casing
    {u"\u017F", u"S", true},  // long s upper-cases to S
    {u"\u03C2", u"\u03A3", true}, // final sigma
    {u"\u03C2", u"\u03C3", true},
    {u"\u01C4", u"\u01C5", true}, // DŽ, Dž, dž
    {u"\u01C5", u"\u01C6", true},
    {u"\u00FF", u"\u0178", true},
    {u"\u00B5", u"\u039C", true}, // micro sign
    {u"\u0434", u"\u0414", true},
    {u"\U00010428", u"\U00010400", false}, // surrogates stay themselves
    {u"\U00010428", u"\U00010428", true},
    {u"Start\u200B", u"Start", false},
};

TEST(RegistryName, SameExactlyWhenEveryUnitUpperCasesAlike) {
    for (const NamePair& pair : NAME_PAIRS) {
        const std::wstring left = utf16(pair.left);
        const std::wstring right = utf16(pair.right);
        SCOPED_TRACE(testing::Message() << "pair " << (&pair - NAME_PAIRS));
        EXPECT_EQ(same_registry_name(left, right), pair.same);
        EXPECT_EQ(same_registry_name(right, left), pair.same);
        EXPECT_EQ(compare_registry_names(left, right) == 0, pair.same);
        EXPECT_EQ(registry_name_key(left) == registry_name_key(right), pair.same);
        if (pair.same)
            EXPECT_EQ(RegistryNameHash{}(left), RegistryNameHash{}(right));
    }
}

TEST(RegistryName, OrdersByUpperCasedUnitsThenLength) {
    // '_' (0x5F) lies between the upper-case (0x41-0x5A) and lower-case
    // letters: the upper-cased compare puts "a" and "A" before it.
    const std::vector<std::wstring> expected = {L"",  L"a",     L"AB", L"ab_", L"b",
                                                L"_", utf16(u"\u00E9"), utf16(u"\uFF21")};
    std::vector<std::wstring> names = expected;
    std::reverse(names.begin(), names.end());
    std::stable_sort(names.begin(), names.end(), RegistryNameLess{});
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(compare_registry_names(L"a", L"ab") < 0);
    EXPECT_TRUE(compare_registry_names(L"B", L"a") > 0);
}

TEST(RegistryName, ContainersHoldOneEntryPerRegistryName) {
    RegistryNameMap<int> by_name;
    by_name[L"Spooler"] = 1;
    by_name[L"SPOOLER"] = 2;
    by_name[utf16(u"Stra\u00DFe")] = 3;
    by_name[L"STRASSE"] = 4;
    EXPECT_EQ(by_name.size(), 3u);
    EXPECT_EQ(by_name.at(L"spooler"), 2);
    EXPECT_EQ(by_name.find(std::wstring_view(L"strasse"))->second, 4);

    std::unordered_set<std::wstring, RegistryNameHash, RegistryNameEqual> names = {
        L"Start", L"START", utf16(u"\u212A"), L"K", L"k"};
    EXPECT_EQ(names.size(), 3u);
}

} // namespace
