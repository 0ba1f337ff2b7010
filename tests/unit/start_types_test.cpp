#include "registry_data/errors.h"
#include "registry_data/start_types.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::optional<std::wstring> text_of(const std::optional<WholeNumber>& number) {
    if (!number)
        return std::nullopt;
    return number->to_text();
}

const std::wstring THIRTY_DIGITS = L"123456789012345678901234567890";

struct ParseCase {
    std::wstring input;
    std::wstring expected;
};

TEST(ParseDwordFromText, FindsTheNumberByTheThreeRules) {
    const std::vector<ParseCase> cases = {
        // Rule 1: digits directly inside round brackets, wherever they are.
        {L"Disabled (4)", L"4"},
        {L"System (1) - drivers only", L"1"},
        {L"(12) Manual (3)", L"12"},
        {L"abc(4)", L"4"},
        {L"((7))", L"7"},
        {L"x(5)y 6", L"5"},
        {L"7 then (8)", L"8"},
        {L"Disabled\u00A0(4)", L"4"},
        // Rule 2: the whole text is digits.
        {L"3", L"3"},
        {L"007", L"7"},
        {L"0", L"0"},
        {L"000", L"0"},
        {L"  42\t", L"42"},
        {L"\u00A042\u3000", L"42"},
        {L"0000000000004294967295", L"4294967295"},
        // Rule 3: the first digit run standing as a word of its own.
        {L"set 3 please", L"3"},
        {L"4 - Disabled", L"4"},
        {L"-4", L"4"},
        {L"+4", L"4"},
        {L"-0", L"0"},
        {L"4.5", L"4"},
        {L"( 4)", L"4"},
        {L"(4", L"4"},
        {L"1,000", L"1"},
        {L"(-1)", L"1"},
        {L"a1 2", L"2"},
        {L"_4 5", L"5"},
        {L"4_ 6", L"6"},
        {L"\u00E94 5", L"5"},     // a non-ASCII letter joins like any letter
        {L"\uFF144 5", L"5"},     // so does a fullwidth digit
        {L"\U0001D4004 5", L"5"}, // a letter outside the BMP, a surrogate pair
        {L"\U0001D7CE4 8", L"8"}, // a digit outside the BMP
        {L"(\uFF14) 4", L"4"},    // fullwidth digits are no digits of the number
        {L"4\u200B", L"4"},       // zero-width space is neither white space nor a letter
        {L"\u2014"
         L"9\u2014",
         L"9"}, // dashes are not word characters
        // Never wraps, at any length.
        {L"4294967300", L"4294967300"},
        {L"4294967296", L"4294967296"},
        {THIRTY_DIGITS, THIRTY_DIGITS},
        {L"Custom (" + THIRTY_DIGITS + L")", THIRTY_DIGITS},
        {L"value " + THIRTY_DIGITS + L" here", THIRTY_DIGITS},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.input));
        try {
            EXPECT_EQ(parse_dword_from_text(c.input).to_text(), c.expected);
        } catch (const AppError& error) {
            ADD_FAILURE() << "refused: " << error.what();
        }
    }
}

TEST(ParseDwordFromText, RefusesTextWithoutANumber) {
    const std::vector<std::wstring> refused = {
        L"",        L"   ",     L"Disabled", L"abc4", L"4th",         L"0x10", L"\uFF14",
        L"\uFF144", L"\u00E94", L"4\u00E9",  L"_4",   L"4_",          L"x4y",  L"(\uFF14)",
        L"\u0664",  L"()",      L"( )",      L"-",    L"4\U0001D400",
    };
    for (const std::wstring& input : refused) {
        SCOPED_TRACE(::testing::PrintToString(input));
        try {
            const WholeNumber number = parse_dword_from_text(input);
            ADD_FAILURE() << "accepted as " << ::testing::PrintToString(number.to_text());
        } catch (const ValidationError& error) {
            EXPECT_EQ(error.message(), L"Enter a numeric DWORD value, for example 4.");
        }
    }
}

TEST(StartTypeChoices, AreTheFiveEntriesInOrderAndParseToTheirNumbers) {
    const std::vector<std::pair<std::wstring, std::wstring>> expected = {
        {L"Disabled (4)", L"4"},
        {L"Manual (3)", L"3"},
        {L"Automatic (2)", L"2"},
        {L"System (1) - drivers only", L"1"},
        {L"Boot (0) - drivers only", L"0"},
    };
    ASSERT_EQ(START_TYPE_CHOICES.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(std::wstring(START_TYPE_CHOICES[i]), expected[i].first);
        EXPECT_EQ(parse_dword_from_text(START_TYPE_CHOICES[i]).to_text(), expected[i].second);
    }
}

TEST(FormatStartValue, ShowsNumberAndLabel) {
    const std::vector<std::pair<std::optional<WholeNumber>, std::wstring>> cases = {
        {std::nullopt, L"Not found"},
        {WholeNumber::from_signed(0), L"0 - Boot"},
        {WholeNumber::from_signed(1), L"1 - System"},
        {WholeNumber::from_signed(2), L"2 - Automatic"},
        {WholeNumber::from_signed(3), L"3 - Manual"},
        {WholeNumber::from_signed(4), L"4 - Disabled"},
        {WholeNumber::from_signed(5), L"5 - Unknown"},
        {WholeNumber::from_signed(7), L"7 - Unknown"},
        {WholeNumber::from_signed(999), L"999 - Unknown"},
        {WholeNumber::from_signed(-1), L"-1 - Unknown"},
        {WholeNumber::from_signed(-4), L"-4 - Unknown"},
        {WholeNumber::from_unsigned(4294967295u), L"4294967295 - Unknown"},
        {WholeNumber::from_digits(L"4294967300"), L"4294967300 - Unknown"},
        {WholeNumber::from_digits(THIRTY_DIGITS, true), L"-" + THIRTY_DIGITS + L" - Unknown"},
        {WholeNumber::from_digits(L"0004"), L"4 - Disabled"},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(::testing::PrintToString(expected));
        EXPECT_EQ(format_start_value(value), expected);
    }
}

TEST(StartValues, TableAndLabels) {
    const std::vector<std::pair<int, std::wstring>> expected = {
        {0, L"Boot"}, {1, L"System"}, {2, L"Automatic"}, {3, L"Manual"}, {4, L"Disabled"}};
    ASSERT_EQ(START_VALUES.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(START_VALUES[i].number, expected[i].first);
        EXPECT_EQ(std::wstring(START_VALUES[i].label), expected[i].second);
        EXPECT_EQ(start_label(WholeNumber::from_signed(expected[i].first)),
                  std::optional<std::wstring_view>(expected[i].second));
    }
    EXPECT_EQ(start_label(WholeNumber::from_signed(5)), std::nullopt);
    EXPECT_EQ(start_label(WholeNumber::from_signed(-1)), std::nullopt);
    EXPECT_EQ(start_label(WholeNumber::from_digits(L"18446744073709551620")), std::nullopt);
}

TEST(WholeNumber, KeepsCanonicalDigits) {
    EXPECT_EQ(WholeNumber().to_text(), L"0");
    EXPECT_EQ(WholeNumber::from_digits(L"0000"), WholeNumber());
    EXPECT_EQ(WholeNumber::from_digits(L"007").to_text(), L"7");
    EXPECT_EQ(WholeNumber::from_digits(L"007").magnitude_digits(), L"7");
    const WholeNumber negative_zero = WholeNumber::from_digits(L"000", true);
    EXPECT_FALSE(negative_zero.negative());
    EXPECT_EQ(negative_zero.to_text(), L"0");
    EXPECT_EQ(negative_zero, WholeNumber());
    EXPECT_EQ(WholeNumber::from_digits(L"12", true).to_text(), L"-12");
    EXPECT_TRUE(WholeNumber::from_digits(L"12", true).negative());
    EXPECT_EQ(WholeNumber::from_unsigned(std::numeric_limits<std::uint64_t>::max()).to_text(),
              L"18446744073709551615");
    EXPECT_EQ(WholeNumber::from_signed(std::numeric_limits<std::int64_t>::min()).to_text(),
              L"-9223372036854775808");
    EXPECT_EQ(WholeNumber::from_signed(std::numeric_limits<std::int64_t>::max()).to_text(),
              L"9223372036854775807");
    EXPECT_EQ(WholeNumber::from_signed(0).to_text(), L"0");
}

TEST(WholeNumber, FromDigitsRefusesNonDigits) {
    for (const std::wstring& bad : {std::wstring(L""), std::wstring(L"12a"), std::wstring(L"-1"),
                                    std::wstring(L" 1"), std::wstring(L"\uFF11")}) {
        SCOPED_TRACE(::testing::PrintToString(bad));
        EXPECT_THROW(WholeNumber::from_digits(bad), std::invalid_argument);
    }
}

TEST(WholeNumber, ToDwordBoundaries) {
    const std::vector<std::pair<WholeNumber, std::optional<std::uint32_t>>> cases = {
        {WholeNumber(), 0u},
        {WholeNumber::from_digits(L"4"), 4u},
        {WholeNumber::from_digits(L"4294967295"), 4294967295u},
        {WholeNumber::from_digits(L"04294967295"), 4294967295u},
        {WholeNumber::from_digits(L"4294967296"), std::nullopt},
        {WholeNumber::from_digits(L"9999999999"), std::nullopt},
        {WholeNumber::from_digits(L"10000000000"), std::nullopt},
        {WholeNumber::from_digits(THIRTY_DIGITS), std::nullopt},
        {WholeNumber::from_signed(-1), std::nullopt},
        {WholeNumber::from_digits(L"4294967295", true), std::nullopt},
    };
    for (const auto& [number, expected] : cases) {
        SCOPED_TRACE(::testing::PrintToString(number.to_text()));
        EXPECT_EQ(number.to_dword(), expected);
    }
}

TEST(WholeNumber, ToInt64Boundaries) {
    using limits = std::numeric_limits<std::int64_t>;
    const std::vector<std::pair<WholeNumber, std::optional<std::int64_t>>> cases = {
        {WholeNumber::from_digits(L"9223372036854775807"), limits::max()},
        {WholeNumber::from_digits(L"9223372036854775808"), std::nullopt},
        {WholeNumber::from_digits(L"9223372036854775808", true), limits::min()},
        {WholeNumber::from_digits(L"9223372036854775809", true), std::nullopt},
        {WholeNumber::from_digits(L"42", true), -42},
        {WholeNumber::from_digits(THIRTY_DIGITS), std::nullopt},
        {WholeNumber(), 0},
    };
    for (const auto& [number, expected] : cases) {
        SCOPED_TRACE(::testing::PrintToString(number.to_text()));
        EXPECT_EQ(number.to_int64(), expected);
    }
}

TEST(WholeNumber, OrdersByValue) {
    const std::vector<WholeNumber> ascending = {
        WholeNumber::from_digits(THIRTY_DIGITS, true),
        WholeNumber::from_signed(-10),
        WholeNumber::from_signed(-2),
        WholeNumber(),
        WholeNumber::from_signed(3),
        WholeNumber::from_signed(10),
        WholeNumber::from_unsigned(4294967295u),
        WholeNumber::from_digits(L"4294967296"),
        WholeNumber::from_digits(THIRTY_DIGITS),
    };
    for (size_t i = 0; i < ascending.size(); ++i) {
        for (size_t j = 0; j < ascending.size(); ++j) {
            SCOPED_TRACE(::testing::PrintToString(ascending[i].to_text() + L" vs " +
                                                  ascending[j].to_text()));
            EXPECT_EQ(ascending[i] <=> ascending[j], i <=> j);
            EXPECT_EQ(ascending[i] == ascending[j], i == j);
        }
    }
}

TEST(ParseSignedWholeNumber, ReadsOnlyASignedDigitRun) {
    const std::vector<std::pair<std::wstring, std::optional<std::wstring>>> cases = {
        {L"3", L"3"},
        {L" -1 ", L"-1"},
        {L"+7", L"7"},
        {L"\t42\r\n", L"42"},
        {L"\u00A05\u3000", L"5"},
        {L"007", L"7"},
        {L"-0", L"0"},
        {L"-" + THIRTY_DIGITS, L"-" + THIRTY_DIGITS},
        {L"4294967296", L"4294967296"},
        {L"", std::nullopt},
        {L"  ", std::nullopt},
        {L"-", std::nullopt},
        {L"+", std::nullopt},
        {L"abc", std::nullopt},
        {L"3a", std::nullopt},
        {L"3 4", std::nullopt},
        {L"- 3", std::nullopt},
        {L"+-3", std::nullopt},
        {L"--3", std::nullopt},
        {L"0x10", std::nullopt},
        {L"3.0", std::nullopt},
        {L"1_000", std::nullopt},
        {L"1,000", std::nullopt},
        {L"\uFF11", std::nullopt},
        {L"(3)", std::nullopt},
        {L"3\u200B", std::nullopt},
        {std::wstring(L"3\0", 2), std::nullopt},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(::testing::PrintToString(input));
        EXPECT_EQ(text_of(parse_signed_whole_number(input)), expected);
    }
}

TEST(ParseSignedWholeNumber, NegativeZeroIsZero) {
    const std::optional<WholeNumber> zero = parse_signed_whole_number(L"-000");
    ASSERT_TRUE(zero.has_value());
    EXPECT_FALSE(zero->negative());
    EXPECT_EQ(*zero, WholeNumber());
}

} // namespace
