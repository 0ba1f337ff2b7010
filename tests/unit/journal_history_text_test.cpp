// dorvanel history's account of the journal: one line per command with how
// it ended, and the JSON with every value's exact data.
#include "console_text/console_format.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

JournalCommand command(const std::wstring& id, std::optional<JournalEnded> ended, bool undone) {
    JournalPlanned planned;
    planned.stamp = {id, L"2027-01-04T14:20:05+01:00", L"PC01", L"admin"};
    planned.values = {
        {{L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\A", L"Start", PathEnds::exact},
         std::optional<StoredValue>(dword_value(3)),
         dword_value(4)},
        {{L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\B", L"Start", PathEnds::exact},
         std::nullopt,
         std::nullopt}};
    return {planned, std::move(ended), false, undone};
}

TEST(JournalHistoryText, EachCommandSaysHowItEnded) {
    const std::vector<JournalCommand> commands = {
        command(L"c1", JournalEnded{L"c1", L"t", {0, 1}, {}}, true),
        command(L"c2", JournalEnded{L"c2", L"t", {0}, {{1, L"Access is denied."}}}, false),
        command(L"c3", std::nullopt, false)};
    const std::wstring text = journal_commands_text(commands);
    struct Case {
        std::wstring id, written, end;
    };
    for (const Case& test :
         {Case{L"c1", L"2", L"finished, undone"}, Case{L"c2", L"1", L"finished, 1 failed"},
          Case{L"c3", L"?", L"did not finish"}}) {
        const size_t line = text.find(L"  " + test.id + L"  ");
        ASSERT_NE(line, std::wstring::npos) << testing::PrintToString(text);
        const std::wstring row = text.substr(line, text.find(L'\n', line) - line);
        // From the command on: Command, Kind, Values, Written, End.
        std::vector<std::wstring> words;
        for (size_t at = 0; at < row.size();) {
            const size_t end = std::min(row.find(L' ', at), row.size());
            if (end > at)
                words.push_back(row.substr(at, end - at));
            at = end + 1;
        }
        ASSERT_GE(words.size(), 5u) << testing::PrintToString(row);
        EXPECT_EQ(words[2], L"2");
        EXPECT_EQ(words[3], test.written) << testing::PrintToString(row);
        EXPECT_TRUE(row.ends_with(test.end)) << testing::PrintToString(row);
    }
    EXPECT_TRUE(journal_commands_text({}).empty());

    const std::string json = history_json({}, L"C:\\b", commands);
    for (const char* part :
         {"\"Id\":\"c3\"", "\"Finished\":false,\"Written\":null",
          "\"Old\":{\"Type\":\"REG_DWORD\",\"Data\":\"03 00 00 00\"}",
          "\"New\":{\"Type\":\"REG_DWORD\",\"Data\":\"04 00 00 00\"}",
          "\"Old\":\"unknown\",\"New\":null",
          "\"Written\":[0],\"Failed\":[{\"Value\":1,\"Message\":\"Access is denied.\"}]",
          "\"Undone\":true"})
        EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
    EXPECT_EQ(history_json({}, L"C:\\b").find("Commands"), std::string::npos);
}

} // namespace
