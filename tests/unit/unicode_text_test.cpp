#include "text/unicode_text.h"

#include "registry_data/errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Test texts are written as UTF-16 literals so that they mean the same units
// whatever the width of wchar_t.
std::wstring utf16(std::u16string_view units) {
    return std::wstring(units.begin(), units.end());
}

std::u32string code_points_of(std::wstring_view text) {
    std::u32string result;
    for (size_t index = 0; index < text.size();) {
        result.push_back(next_code_point(text, index));
    }
    return result;
}

std::string hex_units(std::wstring_view text) {
    std::ostringstream out;
    for (const wchar_t unit : text) {
        out << std::hex << std::uppercase << static_cast<std::uint32_t>(unit) << ' ';
    }
    return out.str();
}

std::string code_point_name(char32_t code_point) {
    std::ostringstream out;
    out << "U+" << std::hex << std::uppercase << static_cast<std::uint32_t>(code_point);
    return out.str();
}

// ---- Code point reading and writing ----

struct DecodeCase {
    const char* name;
    std::u16string text;
    size_t start;
    char32_t expected;
    size_t expected_next;
};

// Names the case in failure messages.
void PrintTo(const DecodeCase& c, std::ostream* out) {
    *out << c.name;
}

class NextCodePoint : public testing::TestWithParam<DecodeCase> {};

TEST_P(NextCodePoint, ReadsOneCharacterAndMovesPastIt) {
    const DecodeCase& c = GetParam();
    const std::wstring text = utf16(c.text);
    size_t index = c.start;
    EXPECT_EQ(next_code_point(text, index), c.expected);
    EXPECT_EQ(index, c.expected_next);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NextCodePoint,
    testing::Values(DecodeCase{"Ascii", u"ab", 1, U'b', 2},
                    DecodeCase{"Bmp", u"\u00E4x", 0, U'\u00E4', 1},
                    DecodeCase{"SurrogatePair", u"a\xD801\xDC00z", 1, 0x10400, 3},
                    DecodeCase{"LastPlane", u"\xDBFF\xDFFF", 0, 0x10FFFF, 2},
                    DecodeCase{"HighSurrogateAtEnd", u"a\xD801", 1, 0xD801, 2},
                    DecodeCase{"HighBeforeNonSurrogate", u"\xD801x", 0, 0xD801, 1},
                    DecodeCase{"TwoHighSurrogates", u"\xD801\xD802\xDC00", 0, 0xD801, 1},
                    DecodeCase{"LoneLowSurrogate", u"\xDC00\xD801", 0, 0xDC00, 1},
                    DecodeCase{"SecondHalfReadAlone", u"\xD801\xDC00", 1, 0xDC00, 2}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

TEST(NextCodePoint, RefusesAnIndexPastTheEnd) {
    const std::wstring text = L"ab";
    size_t index = 2;
    EXPECT_THROW(next_code_point(text, index), std::out_of_range);
    size_t empty_index = 0;
    EXPECT_THROW(next_code_point(std::wstring_view(), empty_index), std::out_of_range);
}

TEST(NextCodePoint, PairsOnlyWithinTheView) {
    // The view ends between the two halves of a pair that the string holds.
    const std::wstring whole = utf16(u"A\xD801\xDC00");
    const std::wstring_view view(whole.data(), 2);
    size_t index = 1;
    EXPECT_EQ(next_code_point(view, index), char32_t{0xD801});
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(to_lower_full(view), utf16(u"a\xD801"));
    EXPECT_EQ(case_fold_full(view), U"a\xD801");
}

TEST(AppendCodePoint, WritesUtf16) {
    const struct {
        char32_t code_point;
        std::u16string expected;
    } cases[] = {
        {U'A', u"A"},
        {0xFFFF, u"\xFFFF"},
        {0x10000, u"\xD800\xDC00"},
        {0x10428, u"\xD801\xDC28"},
        {0x10FFFF, u"\xDBFF\xDFFF"},
        {0xD800, u"\xD800"},   // a lone surrogate stays one unit
        {0x110000, u"\xFFFD"}, // not a code point at all
    };
    for (const auto& c : cases) {
        std::wstring out = L"x";
        append_code_point(out, c.code_point);
        EXPECT_EQ(out, L"x" + utf16(c.expected)) << code_point_name(c.code_point);
    }
}

TEST(AppendCodePoint, RoundTripsEveryCodePointOutsideTheSurrogates) {
    std::wstring text;
    for (char32_t code_point = 0; code_point <= 0x10FFFF; ++code_point) {
        if (code_point == 0xD800) {
            code_point = 0xE000;
        }
        text.clear();
        append_code_point(text, code_point);
        size_t index = 0;
        ASSERT_EQ(next_code_point(text, index), code_point);
        ASSERT_EQ(index, text.size());
    }
}

// ---- White space ----

TEST(IsWhiteSpace, MatchesExactlyTheWhiteSpaceProperty) {
    // The Unicode White_Space property, listed by hand.
    const std::set<char32_t> white_space = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,
                                            0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                            0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028,
                                            0x2029, 0x202F, 0x205F, 0x3000};
    for (char32_t code_point = 0; code_point <= 0x10FFFF; ++code_point) {
        ASSERT_EQ(is_white_space(code_point), white_space.count(code_point) == 1)
            << code_point_name(code_point);
    }
    EXPECT_FALSE(is_white_space(0x110000));
}

struct TrimCase {
    const char* name;
    std::u16string text;
    std::u16string expected;
};

// Names the case in failure messages.
void PrintTo(const TrimCase& c, std::ostream* out) {
    *out << c.name;
}

class TrimWhiteSpace : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimWhiteSpace, RemovesWhiteSpaceAtBothEndsOnly) {
    const TrimCase& c = GetParam();
    const std::wstring trimmed = trim_white_space(utf16(c.text));
    EXPECT_EQ(trimmed, utf16(c.expected)) << hex_units(trimmed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrimWhiteSpace,
    testing::Values(
        TrimCase{"Empty", u"", u""}, TrimCase{"Blanks", u"  spool  ", u"spool"},
        TrimCase{"TabsAndLineBreaks", u"\t\r\n spool\r\n\t", u"spool"},
        TrimCase{"VerticalTabAndFormFeed", u"\v\fa\v\f", u"a"},
        TrimCase{"NextLine",
                 u"\x0085"
                 u"a\x0085",
                 u"a"},
        TrimCase{"NoBreakSpace", u"\u00A0a b\u00A0", u"a b"},
        TrimCase{"IdeographicSpace", u"\u3000\u540D\u3000", u"\u540D"},
        TrimCase{"LineAndParagraphSeparators", u"\u2028a\u2029", u"a"},
        TrimCase{"EnQuadToHairSpace", u"\u2000\u2001\u2005\u2009\u200Aa\u200A\u2000", u"a"},
        TrimCase{"OghamAndNarrowSpaces", u"\u1680\u202F\u205Fa\u205F\u202F\u1680", u"a"},
        TrimCase{"InnerWhiteSpaceKept", u" a \u3000 b ", u"a \u3000 b"},
        TrimCase{"ZeroWidthSpaceKept", u"\u200Ba\u200B", u"\u200Ba\u200B"},
        TrimCase{"ZeroWidthSpaceStopsTrim", u" \u200B ", u"\u200B"},
        TrimCase{"ByteOrderMarkKept", u"\uFEFFa", u"\uFEFFa"},
        TrimCase{"AllWhite", u" \t\u00A0\u3000\u2028\r\n", u""},
        TrimCase{"SurrogatePairAtEnds", u" \xD801\xDC00x\xD83D\xDE00 ",
                 u"\xD801\xDC00x\xD83D\xDE00"},
        TrimCase{"OnlySurrogatePair", u"\xD83D\xDE00", u"\xD83D\xDE00"},
        TrimCase{"LoneSurrogatesAtEnds", u"\t\xDC00x\xD800\t", u"\xDC00x\xD800"}),
    [](const testing::TestParamInfo<TrimCase>& info) { return info.param.name; });

// ---- Lower case ----

struct LowerCase {
    const char* name;
    std::u16string text;
    std::u16string expected;
};

// Names the case in failure messages.
void PrintTo(const LowerCase& c, std::ostream* out) {
    *out << c.name;
}

class ToLowerFull : public testing::TestWithParam<LowerCase> {};

TEST_P(ToLowerFull, AppliesTheFullLowerCaseMapping) {
    const LowerCase& c = GetParam();
    const std::wstring lowered = to_lower_full(utf16(c.text));
    EXPECT_EQ(lowered, utf16(c.expected)) << hex_units(lowered);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToLowerFull,
    testing::Values(
        LowerCase{"Empty", u"", u""},
        LowerCase{"Ascii", u"Print SPOOLER 42_@[`{", u"print spooler 42_@[`{"},
        LowerCase{"AsciiControlsKept", u"A\t\x01\x7F", u"a\t\x01\x7F"},
        LowerCase{"LatinUmlaut", u"\u00C4RGER \u00D6l", u"\u00E4rger \u00F6l"},
        LowerCase{"SharpSKept", u"STRA\u00DFE", u"stra\u00DFe"},
        LowerCase{"CapitalSharpS", u"\u1E9E", u"\u00DF"},
        // Final_Sigma: a capital sigma after a cased letter and before
        // none becomes ς; apostrophes and accents are looked past.
        LowerCase{"SigmaEndingAWord", u"\u039F\u0394\u039F\u03A3", u"\u03BF\u03B4\u03BF\u03C2"},
        LowerCase{"SigmaBeforeBlankAndPunctuation", u"\u039F\u0394\u039F\u03A3 \u0391\u03A3.",
                  u"\u03BF\u03B4\u03BF\u03C2 \u03B1\u03C2."},
        LowerCase{"SigmaStartingOrInsideAWord",
                  u"\u03A3\u039F\u03A6\u0399\u0391 \u0391\u03A3\u0391",
                  u"\u03C3\u03BF\u03C6\u03B9\u03B1 \u03B1\u03C3\u03B1"},
        LowerCase{"SigmaAlone", u"\u03A3 1\u03A3", u"\u03C3 1\u03C3"},
        LowerCase{"SigmaLooksPastCaseIgnorable",
                  u"\u0391'\u03A3 \u0391\u03A3'\u0392 \u0391\u0301\u03A3",
                  u"\u03B1'\u03C2 \u03B1\u03C3'\u03B2 \u03B1\u0301\u03C2"},
        LowerCase{"SigmaAfterSupplementaryCased", u"\xD801\xDC00\u03A3", u"\xD801\xDC28\u03C2"},
        LowerCase{"DottedCapitalI", u"\u0130stanbul", u"i\u0307stanbul"},
        LowerCase{"CapitalINoTurkishRule", u"I", u"i"},
        LowerCase{"TitleCaseDigraph", u"\u01C5", u"\u01C6"},
        LowerCase{"AlternatingPairs", u"\u0100\u0101\u0102", u"\u0101\u0101\u0103"},
        LowerCase{"Cyrillic", u"\u0421\u041B\u0423\u0416\u0411\u0410",
                  u"\u0441\u043B\u0443\u0436\u0431\u0430"},
        LowerCase{"Armenian", u"\u0531\u0532", u"\u0561\u0562"},
        LowerCase{"Cherokee", u"\u13A0", u"\uAB70"}, LowerCase{"KelvinSign", u"\u212A", u"k"},
        LowerCase{"FullwidthLatin", u"\uFF21\uFF3A", u"\uFF41\uFF5A"},
        LowerCase{"Deseret", u"\xD801\xDC00\xD801\xDC27", u"\xD801\xDC28\xD801\xDC4F"},
        LowerCase{"DeseretLowerKept", u"\xD801\xDC28", u"\xD801\xDC28"},
        LowerCase{"Adlam", u"\xD83A\xDD00", u"\xD83A\xDD22"},
        LowerCase{"NoCaseKept", u"\u540D\u524D \u0663 \xD83D\xDE00",
                  u"\u540D\u524D \u0663 \xD83D\xDE00"},
        LowerCase{"LoneHighSurrogate",
                  u"A\xD801"
                  u"B",
                  u"a\xD801"
                  u"b"},
        LowerCase{"LoneLowSurrogate", u"\xDC00\u00C4", u"\xDC00\u00E4"},
        LowerCase{"HighSurrogateAtEnd", u"\u00C4\xD801", u"\u00E4\xD801"},
        LowerCase{"ReversedPair", u"\xDC00\xD801", u"\xDC00\xD801"}),
    [](const testing::TestParamInfo<LowerCase>& info) { return info.param.name; });

TEST(ToLowerFull, HandlesLongMixedText) {
    std::wstring text;
    std::wstring expected;
    for (int i = 0; i < 1000; ++i) {
        text += utf16(u"Ab\u00C4\xD801\xDC00");
        expected += utf16(u"ab\u00E4\xD801\xDC28");
    }
    EXPECT_EQ(to_lower_full(text), expected);
}

// ---- Case folding ----

struct FoldCase {
    const char* name;
    std::u16string text;
    std::u32string expected;
};

// Names the case in failure messages.
void PrintTo(const FoldCase& c, std::ostream* out) {
    *out << c.name;
}

class CaseFoldFull : public testing::TestWithParam<FoldCase> {};

TEST_P(CaseFoldFull, AppliesFullCaseFolding) {
    const FoldCase& c = GetParam();
    EXPECT_EQ(case_fold_full(utf16(c.text)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaseFoldFull,
    testing::Values(
        FoldCase{"Empty", u"", U""}, FoldCase{"Ascii", u"Spooler_9 @Z", U"spooler_9 @z"},
        FoldCase{"SharpS", u"Stra\u00DFe", U"strasse"}, FoldCase{"CapitalSharpS", u"\u1E9E", U"ss"},
        FoldCase{"FiLigature", u"\uFB01le", U"file"}, FoldCase{"FfiLigature", u"\uFB03", U"ffi"},
        FoldCase{"KelvinSign", u"\u212A", U"k"}, FoldCase{"AngstromSign", u"\u212B", U"\u00E5"},
        FoldCase{"MicroSign", u"\u00B5", U"\u03BC"}, FoldCase{"LongS", u"\u017F", U"s"},
        FoldCase{"FinalSigma", u"\u03C2\u03A3", U"\u03C3\u03C3"},
        FoldCase{"DottedCapitalI", u"\u0130", U"i\u0307"},
        FoldCase{"DotlessSmallIKept", u"\u0131", U"\u0131"},
        FoldCase{"GreekWithThreeParts", u"\u0390", U"\u03B9\u0308\u0301"},
        FoldCase{"CherokeeSmallToCapital", u"\uAB70", U"\u13A0"},
        FoldCase{"Deseret", u"\xD801\xDC00", U"\U00010428"},
        FoldCase{"SupplementaryKept", u"\xD83D\xDE00", U"\U0001F600"},
        FoldCase{"LoneSurrogates",
                 u"\xDC00"
                 u"A\xD801",
                 U"\xDC00"
                 U"a\xD801"}),
    [](const testing::TestParamInfo<FoldCase>& info) { return info.param.name; });

TEST(CaseFoldFull, MakesTextsThatDifferOnlyInCaseEqual) {
    const std::u16string pairs[][2] = {
        {u"STRASSE", u"stra\u00DFe"},
        {u"\u039F\u0394\u039F\u03A3", u"\u03BF\u03B4\u03BF\u03C2"},
        {u"\xD801\xDC00", u"\xD801\xDC28"},
        {u"Print Spooler", u"pRINT sPOOLER"},
    };
    for (const auto& pair : pairs) {
        EXPECT_EQ(case_fold_full(utf16(pair[0])), case_fold_full(utf16(pair[1])))
            << hex_units(utf16(pair[0]));
    }
}

// ---- Word characters ----

TEST(IsWordCharacter, LettersDecimalDigitsAndUnderscore) {
    const struct {
        char32_t code_point;
        bool expected;
    } cases[] = {
        {U'a', true},    {U'Z', true},    {U'0', true},     {U'9', true},    {U'_', true},
        {0x00E4, true},  {0x00DF, true},  {0x03A3, true},   {0x0416, true},  {0x05D0, true},
        {0x0627, true},  {0x540D, true},  {0x3042, true},   {0xAC00, true},  {0x01C5, true},
        {0x02B0, true},  {0x00AA, true},  {0x10400, true},  {0x20000, true}, {0xFF10, true},
        {0x0660, true},  {0x0966, true},  {0x1D7CE, true},  {U'-', false},   {U' ', false},
        {U'@', false},   {U'.', false},   {U'\\', false},   {0x0301, false}, {0x00B2, false},
        {0x2160, false}, {0x00BD, false}, {0x00A0, false},  {0x200B, false}, {0x3000, false},
        {0xD800, false}, {0xDC00, false}, {0x1F600, false}, {0x0378, false}, {0x110000, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_word_character(c.code_point), c.expected) << code_point_name(c.code_point);
    }
}

TEST(IsWordCharacter, AsciiExactlyDigitsLettersAndUnderscore) {
    for (char32_t c = 0; c < 0x80; ++c) {
        const bool expected = (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') ||
                              (c >= U'A' && c <= U'Z') || c == U'_';
        EXPECT_EQ(is_word_character(c), expected) << code_point_name(c);
    }
}

// ---- Every code point against the Unicode Character Database files ----

std::optional<std::string> find_ucd_folder() {
    std::vector<std::string> candidates;
    if (const char* configured = std::getenv("DORVANEL_UCD_DIR")) {
        candidates.push_back(configured);
    }
    // Under Wine the Linux file system is drive Z:.
    candidates.insert(candidates.end(), {"/usr/share/unicode", "Z:/usr/share/unicode"});
    for (const std::string& folder : candidates) {
        if (std::ifstream(folder + "/UnicodeData.txt")) {
            return folder;
        }
    }
    return std::nullopt;
}

std::string trim_ascii(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Fields of every data line (comments removed) of one UCD file.
std::vector<std::vector<std::string>> read_ucd_lines(const std::string& path) {
    std::ifstream file(path);
    if (!file) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    std::vector<std::vector<std::string>> lines;
    std::string line;
    while (std::getline(file, line)) {
        line = trim_ascii(line.substr(0, line.find('#')));
        if (line.empty()) {
            continue;
        }
        std::vector<std::string> fields;
        std::istringstream parts(line);
        std::string field;
        while (std::getline(parts, field, ';')) {
            fields.push_back(trim_ascii(field));
        }
        lines.push_back(fields);
    }
    return lines;
}

char32_t parse_hex(const std::string& text) {
    return static_cast<char32_t>(std::stoul(text, nullptr, 16));
}

std::u32string parse_hex_list(const std::string& text) {
    std::u32string result;
    std::istringstream parts(text);
    std::string part;
    while (parts >> part) {
        result.push_back(parse_hex(part));
    }
    return result;
}

constexpr size_t CODE_POINT_COUNT = 0x110000;

struct UcdFacts {
    std::vector<bool> white_space = std::vector<bool>(CODE_POINT_COUNT);
    std::vector<bool> word_characters = std::vector<bool>(CODE_POINT_COUNT);
    std::map<char32_t, std::u32string> lower;
    std::map<char32_t, std::u32string> fold;
    std::map<char32_t, char32_t> upper; // simple upper case
};

UcdFacts read_ucd_facts(const std::string& folder) {
    UcdFacts facts;
    const auto is_word_category = [](const std::string& category) {
        return category[0] == 'L' || category == "Nd";
    };
    char32_t range_first = 0;
    for (const auto& fields : read_ucd_lines(folder + "/UnicodeData.txt")) {
        const char32_t code_point = parse_hex(fields[0]);
        const std::string& name = fields[1];
        if (name.find(", First>") != std::string::npos) {
            range_first = code_point;
            continue;
        }
        const char32_t first = name.find(", Last>") != std::string::npos ? range_first : code_point;
        if (is_word_category(fields[2])) {
            for (char32_t member = first; member <= code_point; ++member) {
                facts.word_characters[member] = true;
            }
        }
        if (!fields[13].empty()) {
            facts.lower[code_point] = std::u32string(1, parse_hex(fields[13]));
        }
        if (!fields[12].empty()) {
            facts.upper[code_point] = parse_hex(fields[12]);
        }
    }
    facts.word_characters[U'_'] = true;
    for (const auto& fields : read_ucd_lines(folder + "/SpecialCasing.txt")) {
        const bool has_condition = fields.size() > 4 && !fields[4].empty();
        if (!has_condition) {
            facts.lower[parse_hex(fields[0])] = parse_hex_list(fields[1]);
        }
    }
    for (const auto& fields : read_ucd_lines(folder + "/CaseFolding.txt")) {
        if (fields[1] == "C" || fields[1] == "F") {
            facts.fold[parse_hex(fields[0])] = parse_hex_list(fields[2]);
        }
    }
    for (const auto& fields : read_ucd_lines(folder + "/PropList.txt")) {
        if (fields[1] != "White_Space") {
            continue;
        }
        const size_t dots = fields[0].find("..");
        const char32_t first = parse_hex(fields[0].substr(0, dots));
        const char32_t last =
            dots == std::string::npos ? first : parse_hex(fields[0].substr(dots + 2));
        for (char32_t member = first; member <= last; ++member) {
            facts.white_space[member] = true;
        }
    }
    return facts;
}

std::u32string expected_mapping(const std::map<char32_t, std::u32string>& mapping,
                                char32_t code_point) {
    const auto found = mapping.find(code_point);
    return found == mapping.end() ? std::u32string(1, code_point) : found->second;
}

TEST(UnicodeDataFiles, EveryCodePointMatchesTheDatabase) {
    const std::optional<std::string> folder = find_ucd_folder();
    if (!folder) {
        GTEST_SKIP() << "Unicode data files not found; set DORVANEL_UCD_DIR";
    }
    const UcdFacts facts = read_ucd_facts(*folder);
    ASSERT_GT(facts.lower.size(), 1000u);
    ASSERT_GT(facts.fold.size(), 1000u);
    ASSERT_GT(std::count(facts.word_characters.begin(), facts.word_characters.end(), true), 100000);
    ASSERT_EQ(std::count(facts.white_space.begin(), facts.white_space.end(), true), 25);

    std::wstring text;
    for (char32_t code_point = 0; code_point <= 0x10FFFF; ++code_point) {
        if (code_point == 0xD800) {
            code_point = 0xE000;
        }
        ASSERT_EQ(is_white_space(code_point), facts.white_space[code_point])
            << code_point_name(code_point);
        ASSERT_EQ(is_word_character(code_point), facts.word_characters[code_point])
            << code_point_name(code_point);
        text.clear();
        append_code_point(text, code_point);
        ASSERT_EQ(code_points_of(to_lower_full(text)), expected_mapping(facts.lower, code_point))
            << code_point_name(code_point);
        ASSERT_EQ(case_fold_full(text), expected_mapping(facts.fold, code_point))
            << code_point_name(code_point);
    }
}

// One unit at a time: a code point of the Basic Multilingual Plane whose simple
// upper case lies there too and lowers back to it; every other unit
// (surrogates included) stays itself.
TEST(UnicodeDataFiles, EveryUnitUpperCasesAsTheDatabaseSays) {
    const std::optional<std::string> folder = find_ucd_folder();
    if (!folder) {
        GTEST_SKIP() << "Unicode data files not found; set DORVANEL_UCD_DIR";
    }
    const UcdFacts facts = read_ucd_facts(*folder);
    ASSERT_GT(facts.upper.size(), 1000u);
    for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
        const auto found = facts.upper.find(unit);
        const auto lowered =
            found == facts.upper.end() ? facts.lower.end() : facts.lower.find(found->second);
        const bool maps = found != facts.upper.end() && found->second <= 0xFFFF &&
                          (unit < 0xD800 || unit > 0xDFFF) && lowered != facts.lower.end() &&
                          lowered->second == std::u32string(1, unit);
        const char32_t expected = maps ? found->second : unit;
        ASSERT_EQ(static_cast<char32_t>(upper_case_unit(static_cast<wchar_t>(unit))), expected)
            << code_point_name(unit);
    }
}

} // namespace

// UTF-8 read strictly (a start-type template, a message), or with U+FFFD for
// what is not UTF-8 (a failure's text of unknown origin, always shown).
TEST(Utf8Decoding, WellFormedSequencesOnlyAndTheRestReplaced) {
    struct Case {
        std::string bytes;
        std::optional<std::wstring> strict;
        std::wstring replaced;
    };
    std::wstring clef; // beyond the BMP: a surrogate pair in the program's UTF-16
    append_code_point(clef, U'\U0001D11E');
    const Case cases[] = {
        {"plain", L"plain", L"plain"},
        {"", L"", L""},
        {"caf\xC3\xA9 \xE2\x82\xAC", L"caf\u00E9 \u20AC", L"caf\u00E9 \u20AC"},
        {"\xF0\x9D\x84\x9E", clef, clef},
        {"a\xFFz", std::nullopt, L"a\uFFFDz"},                 // a byte no sequence begins with
        {"\xC3", std::nullopt, L"\uFFFD"},                     // cut short
        {"\xC3(", std::nullopt, L"\uFFFD("},                   // the second byte is no continuation
        {"\xC0\xAF", std::nullopt, L"\uFFFD\uFFFD"},           // overlong "/"
        {"\xED\xA0\x80", std::nullopt, L"\uFFFD\uFFFD\uFFFD"}, // a surrogate
        {"\xF4\x90\x80\x80", std::nullopt, L"\uFFFD\uFFFD\uFFFD\uFFFD"}, // past U+10FFFF
        {"\x80", std::nullopt, L"\uFFFD"},                               // a lone continuation byte
    };
    for (const Case& item : cases) {
        EXPECT_EQ(decode_utf8(item.bytes), item.strict) << testing::PrintToString(item.bytes);
        EXPECT_EQ(decode_utf8_or_replace(item.bytes), item.replaced)
            << testing::PrintToString(item.bytes);
    }
    EXPECT_EQ(exception_text(std::runtime_error("Z\xC3\xBCrich")), L"Z\u00FCrich");
    EXPECT_EQ(exception_text(AppError(L"\u00E9t\u00E9")), L"\u00E9t\u00E9");
}
