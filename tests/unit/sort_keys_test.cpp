#include "core/sort_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::wstring utf16(std::u16string_view units) {
    return std::wstring(units.begin(), units.end());
}

std::vector<SortKey> keys_of(ServiceColumn column, const std::vector<std::wstring>& cells) {
    std::vector<SortKey> keys;
    for (const std::wstring& cell : cells) {
        keys.push_back(get_sort_key(column, cell));
    }
    return keys;
}

std::vector<std::uint64_t> ids_in_position_order(size_t count) {
    std::vector<std::uint64_t> ids(count);
    for (size_t i = 0; i < count; ++i) {
        ids[i] = i + 1;
    }
    return ids;
}

// The cells in the order that a sort of the column puts their rows.
std::vector<std::wstring> sorted_cells(ServiceColumn column, const std::vector<std::wstring>& cells,
                                       bool descending) {
    const std::vector<size_t> order =
        sorted_row_order(keys_of(column, cells), ids_in_position_order(cells.size()), descending);
    std::vector<std::wstring> result;
    for (const size_t position : order) {
        result.push_back(cells.at(position));
    }
    return result;
}

// ---- Start column keys ----

struct StartCase {
    const char* name;
    std::u16string cell;
    std::string expected_number;
};

// Names the case in failure messages.
void PrintTo(const StartCase& c, std::ostream* out) {
    *out << c.name;
}

class StartSortKey : public testing::TestWithParam<StartCase> {};

TEST_P(StartSortKey, IsTheLeadingWholeNumberOr999) {
    const StartCase& c = GetParam();
    const SortKey key = get_sort_key(ServiceColumn::start, utf16(c.cell));
    ASSERT_TRUE(key.is_number());
    EXPECT_EQ(key.digits(), c.expected_number);
    EXPECT_EQ(key, SortKey::number(c.expected_number));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartSortKey,
    testing::Values(
        StartCase{"Disabled", u"4 - Disabled", "4"}, StartCase{"Boot", u"0 - Boot", "0"},
        StartCase{"LeadingBlanks", u"  12x", "12"}, StartCase{"DigitsOnly", u"3", "3"},
        StartCase{"LeadingZeros", u"007 - Odd", "7"}, StartCase{"AllZeros", u"000", "0"},
        StartCase{"UnicodeWhiteSpace",
                  u"\t\u00A0\u3000\u2028"
                  u"2 - Automatic",
                  "2"},
        StartCase{"NotFound", u"Not found", "999"}, StartCase{"Empty", u"", "999"},
        StartCase{"OnlyWhiteSpace", u" \t ", "999"},
        StartCase{"ZeroWidthSpaceIsNotWhite",
                  u"\u200B"
                  u"5",
                  "999"},
        StartCase{"MinusSign", u"-1", "999"}, StartCase{"PlusSign", u"+3", "999"},
        StartCase{"WordFirst", u"Manual 3", "999"}, StartCase{"ArabicIndicDigit", u"\u0663", "999"},
        StartCase{"FullwidthDigit", u"\uFF13", "999"},
        StartCase{"DigitsStopAtFullwidth", u"1\uFF12", "1"},
        StartCase{"Beyond32Bits", u"4294967296 - Unknown", "4294967296"},
        StartCase{"Beyond64Bits", u"000123456789012345678901234567890",
                  "123456789012345678901234567890"},
        StartCase{"Explicit999", u"999", "999"}),
    [](const testing::TestParamInfo<StartCase>& info) { return info.param.name; });

TEST(SortKeyNumber, ComparesByValueWhateverTheLength) {
    // Each number is smaller than the next.
    const std::vector<std::string> ascending = {
        "0",
        "1",
        "4",
        "9",
        "10",
        "999",
        "1000",
        "4294967295",
        "4294967296",
        "18446744073709551615",
        "18446744073709551616",
        "100000000000000000000000000000000000000",
        "100000000000000000000000000000000000001",
    };
    for (size_t i = 0; i < ascending.size(); ++i) {
        for (size_t j = 0; j < ascending.size(); ++j) {
            const SortKey left = SortKey::number(ascending[i]);
            const SortKey right = SortKey::number(ascending[j]);
            EXPECT_EQ(left < right, i < j) << ascending[i] << " vs " << ascending[j];
            EXPECT_EQ(left == right, i == j) << ascending[i] << " vs " << ascending[j];
        }
    }
}

TEST(SortKeyNumber, LeadingZerosDoNotCount) {
    EXPECT_EQ(SortKey::number("0010"), SortKey::number("10"));
    EXPECT_EQ(SortKey::number("00"), SortKey::number("0"));
    EXPECT_LT(SortKey::number("0009"), SortKey::number("10"));
    EXPECT_EQ(SortKey::number("0000000000000000000000000042").digits(), "42");
}

TEST(SortKeyNumber, RefusesTextThatIsNotDigits) {
    for (const char* bad : {"", "-1", "+1", "1 ", " 1", "1a", "x"}) {
        EXPECT_THROW(SortKey::number(bad), std::invalid_argument) << '"' << bad << '"';
    }
}

TEST(StartColumnSort, OrdersNumbersAndPutsNotFoundAmongThe999s) {
    const std::vector<std::wstring> cells = {
        L"4 - Disabled", L"Not found",  L"2 - Automatic", L"1000",       L"0 - Boot",
        L"999",          L"3 - Manual", L"Not found",     L"1 - System", L"10 - Unknown",
    };
    const std::vector<std::wstring> expected = {
        L"0 - Boot",     L"1 - System", L"2 - Automatic", L"3 - Manual", L"4 - Disabled",
        L"10 - Unknown", L"Not found",  L"999",           L"Not found",  L"1000",
    };
    EXPECT_EQ(sorted_cells(ServiceColumn::start, cells, false), expected);
}

// ---- Text column keys ----

TEST(TextSortKey, IsTheCaseFoldedText) {
    for (const ServiceColumn column :
         {ServiceColumn::key, ServiceColumn::display, ServiceColumn::image}) {
        const SortKey key = get_sort_key(column, utf16(u"Stra\u00DFe 4 \uFB01"));
        ASSERT_FALSE(key.is_number());
        EXPECT_EQ(key.folded_text(), U"strasse 4 fi");
    }
    EXPECT_FALSE(get_sort_key(ServiceColumn::display, L"4 - Disabled").is_number());
    EXPECT_EQ(get_sort_key(ServiceColumn::display, L""), SortKey::text(U""));
}

TEST(TextSortKey, IgnoresLetterCase) {
    const std::u16string pairs[][2] = {
        {u"Print Spooler", u"PRINT SPOOLER"}, {u"STRASSE", u"stra\u00DFe"},
        {u"\u00C4rger", u"\u00E4RGER"},       {u"\u212Aelvin", u"kelvin"},
        {u"\xD801\xDC00", u"\xD801\xDC28"},
    };
    for (const auto& pair : pairs) {
        EXPECT_EQ(get_sort_key(ServiceColumn::display, utf16(pair[0])),
                  get_sort_key(ServiceColumn::display, utf16(pair[1])));
    }
}

TEST(TextColumnSort, DigitsThenAtSignThenUnderscoreThenLettersThenUmlaut) {
    const std::vector<std::wstring> cells = {
        utf16(u"\u00E4rger"),
        L"Zeta",
        L"_hidden",
        L"@home",
        L"9lives",
        L"",
        L"alpha",
        L"0zero",
        L"@Alpha",
        utf16(u"\u00C4a"),
        L"Beta",
    };
    const std::vector<std::wstring> expected = {
        L"",
        L"0zero",
        L"9lives",
        L"@Alpha",
        L"@home",
        L"_hidden",
        L"alpha",
        L"Beta",
        L"Zeta",
        utf16(u"\u00C4a"),
        utf16(u"\u00E4rger"),
    };
    EXPECT_EQ(sorted_cells(ServiceColumn::display, cells, false), expected);
}

TEST(TextColumnSort, NamesThatDifferOnlyInCaseStayTogetherInIdOrder) {
    const std::vector<std::wstring> cells = {L"spooler", L"Bits", L"SPOOLER", L"bits", L"Spooler"};
    const std::vector<std::wstring> expected = {L"Bits", L"bits", L"spooler", L"SPOOLER",
                                                L"Spooler"};
    EXPECT_EQ(sorted_cells(ServiceColumn::key, cells, false), expected);
}

TEST(TextSortKey, ComparesByCodePointNotByUtf16Unit) {
    // U+FFFD is one unit above every surrogate unit, yet below every
    // supplementary code point.
    const SortKey replacement = get_sort_key(ServiceColumn::display, utf16(u"\uFFFD"));
    const SortKey supplementary = get_sort_key(ServiceColumn::display, utf16(u"\xD83D\xDE00"));
    const SortKey private_use = get_sort_key(ServiceColumn::display, utf16(u"\uE000"));
    EXPECT_LT(replacement, supplementary);
    EXPECT_GT(supplementary, replacement);
    EXPECT_LT(private_use, supplementary);

    const std::vector<std::wstring> cells = {utf16(u"\xD83D\xDE00"), utf16(u"\uFFFD"),
                                             utf16(u"\uE000x"), L"z"};
    const std::vector<std::wstring> expected = {L"z", utf16(u"\uE000x"), utf16(u"\uFFFD"),
                                                utf16(u"\xD83D\xDE00")};
    EXPECT_EQ(sorted_cells(ServiceColumn::image, cells, false), expected);
}

TEST(TextSortKey, ShorterPrefixComesFirst) {
    EXPECT_LT(get_sort_key(ServiceColumn::key, L"Spool"),
              get_sort_key(ServiceColumn::key, L"spooler"));
    EXPECT_LT(get_sort_key(ServiceColumn::key, L""), get_sort_key(ServiceColumn::key, L"\x01"));
}

TEST(SortKey, NumbersComeBeforeTextsWhenKindsAreMixed) {
    const SortKey number = SortKey::number("99999999999999999999");
    const SortKey text = SortKey::text(U"");
    EXPECT_LT(number, text);
    EXPECT_GT(text, number);
    EXPECT_NE(number, text);
}

// ---- Row order ----

TEST(SortedRowOrder, TiesGoByRowIdAscending) {
    const std::vector<SortKey> keys = {SortKey::number("4"), SortKey::number("2"),
                                       SortKey::number("4"), SortKey::number("4"),
                                       SortKey::number("2")};
    // Ids are numbers: 10 comes after 9 although its text "10" sorts before "9".
    const std::vector<std::uint64_t> ids = {10, 30, 9, 200, 7};
    EXPECT_EQ(sorted_row_order(keys, ids, false), (std::vector<size_t>{4, 1, 2, 0, 3}));
}

TEST(SortedRowOrder, DescendingIsExactlyTheReverseTiesIncluded) {
    const std::vector<std::wstring> cells = {L"b", L"A", L"a", L"c", L"B", L"a", L""};
    const std::vector<SortKey> keys = keys_of(ServiceColumn::display, cells);
    const std::vector<std::uint64_t> ids = {5, 3, 8, 1, 2, 4, 6};

    const std::vector<size_t> ascending = sorted_row_order(keys, ids, false);
    EXPECT_EQ(ascending, (std::vector<size_t>{6, 1, 5, 2, 4, 0, 3}));
    std::vector<size_t> reversed = ascending;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(sorted_row_order(keys, ids, true), reversed);
}

TEST(SortedRowOrder, StartColumnDescending) {
    const std::vector<std::wstring> cells = {L"Not found", L"2 - Automatic", L"999",
                                             L"4 - Disabled"};
    const std::vector<std::wstring> expected = {L"999", L"Not found", L"4 - Disabled",
                                                L"2 - Automatic"};
    EXPECT_EQ(sorted_cells(ServiceColumn::start, cells, true), expected);
}

TEST(SortedRowOrder, EmptyAndSingleRow) {
    EXPECT_TRUE(sorted_row_order({}, {}, false).empty());
    EXPECT_TRUE(sorted_row_order({}, {}, true).empty());
    EXPECT_EQ(sorted_row_order({SortKey::text(U"x")}, {42}, true), (std::vector<size_t>{0}));
}

TEST(SortedRowOrder, RefusesListsOfDifferentLength) {
    EXPECT_THROW(sorted_row_order({SortKey::number("1")}, {}, false), std::invalid_argument);
    EXPECT_THROW(sorted_row_order({}, {1, 2}, true), std::invalid_argument);
}

TEST(SortedRowOrder, ManyRowsFormAPermutationInKeyOrder) {
    std::vector<SortKey> keys;
    std::vector<std::uint64_t> ids;
    for (std::uint64_t i = 0; i < 2000; ++i) {
        keys.push_back(SortKey::number(std::to_string((i * 7919) % 13)));
        ids.push_back(5000 - i);
    }
    const std::vector<size_t> order = sorted_row_order(keys, ids, false);
    ASSERT_EQ(order.size(), keys.size());
    std::vector<size_t> seen = order;
    std::sort(seen.begin(), seen.end());
    for (size_t i = 0; i < seen.size(); ++i) {
        ASSERT_EQ(seen[i], i);
    }
    for (size_t i = 1; i < order.size(); ++i) {
        const SortKey& before = keys[order[i - 1]];
        const SortKey& after = keys[order[i]];
        ASSERT_TRUE(before < after || (before == after && ids[order[i - 1]] < ids[order[i]]))
            << "at " << i;
    }
}

} // namespace
