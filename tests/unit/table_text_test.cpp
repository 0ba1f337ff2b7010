// Table rows as clipboard text and as CSV files.
#include "core/table_text.h"

#include <gtest/gtest.h>

TEST(CsvField, QuotesOnlyWhatNeedsIt) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"", L""},
        {L"Spooler", L"Spooler"},
        {L"C:\\Program Files\\x.exe -k", L"C:\\Program Files\\x.exe -k"},
        {L"a,b", L"\"a,b\""},
        {L"say \"hi\"", L"\"say \"\"hi\"\"\""},
        {L"\"", L"\"\"\"\""},
        {L"two\r\nlines", L"\"two\r\nlines\""},
        {L"line\nfeed", L"\"line\nfeed\""},
        {L"tab\tkept; semicolon", L"tab\tkept; semicolon"},
        {L" blanks kept ", L" blanks kept "},
    };
    for (const auto& [field, expected] : cases)
        EXPECT_EQ(csv_field(field), expected) << testing::PrintToString(field);
}

// A cell a spreadsheet would run as a formula starts with an apostrophe, and
// is quoted afterwards as any other cell; the same characters later in a cell
// are harmless and kept as they are.
TEST(CsvField, DefusesCellsASpreadsheetWouldRun) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"=HYPERLINK(\"http://x\")", L"\"'=HYPERLINK(\"\"http://x\"\")\""},
        {L"=1+2", L"'=1+2"},
        {L"+1", L"'+1"},
        {L"-k netsvcs", L"'-k netsvcs"},
        {L"@SUM(A1)", L"'@SUM(A1)"},
        {L"\tcmd", L"'\tcmd"},
        {L"\r=1", L"\"'\r=1\""},
        {L"=a,b", L"\"'=a,b\""},
        {L"a=b", L"a=b"},
        {L"svchost.exe -k", L"svchost.exe -k"},
        {L"\n=1", L"\"\n=1\""},
        {L" =1", L" =1"},
        {L"'=1", L"'=1"},
    };
    for (const auto& [field, expected] : cases)
        EXPECT_EQ(csv_field(field), expected) << testing::PrintToString(field);
    EXPECT_EQ(csv_text({{L"Spooler", L"=cmd|' /C calc'!A0"}}), L"Spooler,'=cmd|' /C calc'!A0\r\n");
}

TEST(CsvText, JoinsFieldsWithCommasAndEndsEveryLineInCrLf) {
    TextRows rows = {{L"Registry Key", L"Display Name"}, {L"a", L"b,c"}, {L"", L""}};
    EXPECT_EQ(csv_text(rows), L"Registry Key,Display Name\r\na,\"b,c\"\r\n,\r\n");
    EXPECT_EQ(csv_text({}), L"");
}

TEST(CsvFileBytes, StartWithTheUtf8ByteOrderMark) {
    TextRows rows = {{L"\u00C4rger", L"\u4E2D \U0001F600"}, {L"\xD800x"}};
    EXPECT_EQ(csv_file_bytes(rows), "\xEF\xBB\xBF"
                                    "\xC3\x84rger,\xE4\xB8\xAD \xF0\x9F\x98\x80\r\n"
                                    "\xEF\xBF\xBDx\r\n");
}

TEST(TabSeparatedText, KeepsEachRowOnOneLine) {
    TextRows rows = {{L"Registry Key", L"ImagePath"}, {L"a\tb", L"c\r\nd\ne"}};
    EXPECT_EQ(tab_separated_text(rows), L"Registry Key\tImagePath\r\na b\tc  d e\r\n");
}
