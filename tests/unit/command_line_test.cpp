#include "registry_data/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct QuotingCase {
    const wchar_t* argument;
    const wchar_t* expected;
};

class QuoteArgumentTest : public ::testing::TestWithParam<QuotingCase> {};

TEST_P(QuoteArgumentTest, QuotesOnlyWhatWouldBeSplitOrLost) {
    EXPECT_EQ(quote_windows_argument(GetParam().argument), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuoteArgumentTest,
    ::testing::Values(QuotingCase{L"export", L"export"}, QuotingCase{L"/y", L"/y"},
                      QuotingCase{LR"(C:\windows\system32\reg.exe)",
                                  LR"(C:\windows\system32\reg.exe)"},
                      // Without quotes around it a trailing backslash escapes nothing.
                      QuotingCase{LR"(C:\dir\)", LR"(C:\dir\)"}, QuotingCase{L"a b", LR"("a b")"},
                      QuotingCase{L"", LR"("")"}, QuotingCase{L"a\tb", L"\"a\tb\""},
                      QuotingCase{L"a\nb", L"\"a\nb\""}, QuotingCase{L"a\vb", L"\"a\vb\""},
                      QuotingCase{LR"(say "hi")", LR"("say \"hi\"")"},
                      QuotingCase{LR"(a"b)", LR"("a\"b")"}, QuotingCase{LR"(")", LR"("\"")"},
                      // Trailing backslashes are doubled so the closing quote stays a quote.
                      QuotingCase{LR"(C:\My Folder\)", LR"("C:\My Folder\\")"},
                      QuotingCase{LR"(C:\My Folder\\)", LR"("C:\My Folder\\\\")"},
                      // Backslashes before a quote are doubled, then the quote is escaped.
                      QuotingCase{LR"(a\"b)", LR"("a\\\"b")"},
                      QuotingCase{LR"(a\\"b)", LR"("a\\\\\"b")"},
                      // Backslashes elsewhere stay as they are.
                      QuotingCase{LR"(C:\a b\\c)", LR"("C:\a b\\c")"},
                      QuotingCase{LR"(HKCU\Software\Key "x" y)", LR"("HKCU\Software\Key \"x\" y")"},
                      QuotingCase{L"Caf\u00e9 \u00fcber", L"\"Caf\u00e9 \u00fcber\""}));

TEST(BuildCommandLine, JoinsQuotedArgumentsWithSingleBlanks) {
    std::vector<std::wstring> arguments{LR"(C:\windows\system32\reg.exe)", L"export",
                                        LR"(HKCU\Software\My Key)",
                                        LR"(C:\Users\A B\Desktop\RegistryBackups\x.reg)", L"/y"};
    EXPECT_EQ(build_command_line(arguments),
              LR"(C:\windows\system32\reg.exe export "HKCU\Software\My Key" )"
              LR"("C:\Users\A B\Desktop\RegistryBackups\x.reg" /y)");
}

TEST(BuildCommandLine, EmptyArgumentsStayArguments) {
    EXPECT_EQ(build_command_line({}), L"");
    EXPECT_EQ(build_command_line({L""}), LR"("")");
    EXPECT_EQ(build_command_line({L"a", L"", L"b"}), LR"(a "" b)");
}

} // namespace
