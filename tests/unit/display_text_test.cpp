#include "text/display_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring utf16(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

TEST(ShortenMiddle, KeepsBothEndsAndNeverSplitsAPair) {
    const std::wstring smile = utf16(u"\U0001F600");
    const struct {
        const char* what;
        std::wstring text;
        size_t limit;
        std::wstring expected;
    } cases[] = {
        {"short enough", L"abcdef", 6, L"abcdef"},
        {"even split", L"abcdefgh", 7, L"abc\u2026fgh"},
        {"odd room goes to the start", L"abcdefgh", 6, L"abc\u2026gh"},
        {"only the ellipsis fits", L"abc", 1, L"\u2026"},
        {"nothing fits", L"abc", 0, L""},
        // The cut would fall inside a pair: the pair goes whole to neither side.
        {"pair at the end of the start", L"ab" + smile + L"cdefg", 6, L"ab\u2026fg"},
        {"pair at the start of the end", L"abcdef" + smile + L"g", 5, L"ab\u2026g"},
        {"pairs kept whole", smile + smile + smile + smile, 5, smile + L"\u2026" + smile},
        {"lone surrogates are units",
         utf16(u"a\xD800"
               u"bcd\xDC00"
               u"e"),
         5,
         utf16(u"a\xD800\u2026\xDC00"
               u"e")},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const std::wstring shortened = shorten_middle(test.text, test.limit);
        EXPECT_EQ(shortened, test.expected);
        EXPECT_LE(shortened.size(), test.limit);
    }
}

// A 2,000-character name fits the box with the question after it, and both of
// its ends still tell which name it is.
TEST(ShortenMiddle, LongNamesKeepAboutTwoHundredUnits) {
    const std::wstring name = L"Begin" + std::wstring(2000, L'x') + L"End";
    const std::wstring shown = shorten_middle(name);
    EXPECT_EQ(shown.size(), MAX_SHOWN_NAME_LENGTH);
    EXPECT_EQ(shown.substr(0, 5), L"Begin");
    EXPECT_EQ(shown.substr(shown.size() - 3), L"End");
    EXPECT_NE(shown.find(L'\u2026'), std::wstring::npos);
    EXPECT_EQ(shorten_middle(std::wstring(200, L'y')), std::wstring(200, L'y'));
}

TEST(ShownName, InvisiblesNamedAndMarkersNeverCut) {
    const struct {
        const char* what;
        std::wstring text;
        size_t limit;
        std::wstring expected;
    } cases[] = {
        {"visible name unchanged", L"Spooler", 200, L"Spooler"},
        {"right-to-left mark", L"Spo\u200Fler", 200, L"Spo<U+200F>ler"},
        {"line break and tab", L"a\r\n\tb", 200, L"a<U+000D><U+000A><U+0009>b"},
        // Shortened after the marks are written: the limit counts what is shown.
        {"marker left out whole", L"ab\u200Fcdefghij", 9, L"ab\u2026efghij"},
        {"marker kept whole at the end", L"abcdefgh\u200F", 13, L"abc\u2026h<U+200F>"},
        {"pair kept whole", L"abc" + utf16(u"\U0001F600") + L"defgh", 8, L"abc\u2026efgh"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const std::wstring shown = shown_name(test.text, test.limit);
        EXPECT_EQ(shown, test.expected);
        EXPECT_LE(shown.size(), test.limit);
    }
    const std::wstring long_hidden = std::wstring(1000, L'\u200B');
    const std::wstring shown = shown_name(long_hidden);
    EXPECT_LE(shown.size(), MAX_SHOWN_NAME_LENGTH);
    EXPECT_EQ(shown.substr(0, 8), L"<U+200B>");
    EXPECT_EQ(shown.substr(shown.size() - 8), L"<U+200B>");
}

} // namespace
