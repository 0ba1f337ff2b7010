#include "core/history_changes.h"

#include <gtest/gtest.h>

TEST(HistoryChanges, StampIsReadFromTheBackupNamesOnly) {
    struct Case {
        const wchar_t* name;
        std::optional<std::wstring> stamp;
    };
    const Case cases[] = {
        {L"HKLM_SYSTEM_CurrentControlSet_Services_Spooler_20240131_235959.reg", L"20240131_235959"},
        {L"HKLM_SYSTEM_CurrentControlSet_Services_Spooler_20240131_235959_2.reg",
         L"20240131_235959"},
        {L"Spooler_20240131_235959_12.REG", L"20240131_235959"},
        {L"x_20240131_235959.txt", std::nullopt},
        {L"20240131_235959.reg", std::nullopt}, // no key before the stamp
        {L"Spooler_2024013_235959.reg", std::nullopt},
        {L"Spooler_20240131-235959.reg", std::nullopt},
        {L"Spooler_20240131_235959_.reg", std::nullopt},
        {L"alpha by hand.reg", std::nullopt},
        {L"", std::nullopt},
    };
    for (const Case& test : cases)
        EXPECT_EQ(backup_stamp_of(test.name), test.stamp) << testing::PrintToString(test.name);
}

// Two batches and a file of their own: one line per change, newest first,
// files of a line by name; a file of many keys never joins a line.
TEST(HistoryChanges, FilesOfOneStampAreOneLine) {
    const std::vector<HistoryFileFacts> files = {
        {L"B_20240101_100000.reg", 10, true},           // 0: first batch
        {L"StartTypes_20240101_100000.reg", 50, false}, // 1: many keys, same stamp
        {L"A_20240101_100000.reg", 11, true},           // 2: first batch
        {L"A_20240102_090000.reg", 30, true},           // 3: second change
        {L"hand made.reg", 20, true},                   // 4: no stamp
        {L"A_20240101_100000_2.reg", 12, true},         // 5: first batch, same key again
    };
    const std::vector<std::vector<size_t>> lines = group_into_changes(files);
    EXPECT_EQ(lines, (std::vector<std::vector<size_t>>{{1}, {3}, {4}, {2, 5, 0}}));
}

TEST(HistoryChanges, TextsSayWhatChanged) {
    EXPECT_EQ(change_services_text({L"Print Spooler"}), L"Print Spooler");
    EXPECT_EQ(change_services_text({L"A", L"B"}), L"2 services: A, B");
    EXPECT_EQ(change_services_text({L"A", L"B", L"C", L"D"}), L"4 services: A, B, C, \u2026");
    EXPECT_EQ(change_services_text(std::vector<std::wstring>(3000, L"S"), 1),
              L"3,000 services: S, \u2026");
    EXPECT_EQ(change_services_text({}), L"");
    EXPECT_EQ(shared_or_mixed({L"4 (Disabled)", L"4 (Disabled)"}), L"4 (Disabled)");
    EXPECT_EQ(shared_or_mixed({L"4 (Disabled)", L"3 (Manual)"}), L"mixed");
    EXPECT_EQ(shared_or_mixed({}), L"");
    EXPECT_EQ(change_files_text({L"a.reg"}), L"a.reg");
    EXPECT_EQ(change_files_text(std::vector<std::wstring>(12345, L"a")), L"12,345 files");
    EXPECT_EQ(grouped_number(0), L"0");
    EXPECT_EQ(grouped_number(999), L"999");
    EXPECT_EQ(grouped_number(1000), L"1,000");
}

TEST(HistoryChanges, AQuestionNamesTheFirstFilesAndCountsTheRest) {
    struct Case {
        std::vector<std::wstring> names;
        size_t shown;
        std::wstring lines;
    };
    const Case cases[] = {
        {{L"a.reg"}, 2, L"a.reg"},
        {{L"a.reg", L"b.reg"}, 2, L"a.reg\nb.reg"},
        {{L"a.reg", L"b.reg", L"c.reg"}, 2, L"a.reg\nb.reg\nand 1 more"},
        {std::vector<std::wstring>(3002, L"x"), 1, L"x\nand 3,001 more"},
        {{}, 2, L""},
    };
    for (const Case& test : cases)
        EXPECT_EQ(first_names_lines(test.names, test.shown), test.lines);
}

// Seven quick commands in one second: their backups share a stamp (the same
// key's second file gets "_2"), and the journal's commands keep them apart;
// a file of that second the journal does not name still groups by stamp.
TEST(HistoryChanges, FilesOfOneCommandAreOneLineWhateverTheirStamp) {
    std::vector<HistoryFileFacts> files;
    for (int command = 0; command < 7; ++command)
        files.push_back({L"Spooler_20270104_132000" +
                             (command ? L"_" + std::to_wstring(command + 1) : std::wstring()) +
                             L".reg",
                         static_cast<std::uint64_t>(10 + command), true,
                         L"20270104T132000" + std::to_wstring(100 + command) + L"Z-a"});
    files.push_back({L"Beta_20270104_132000.reg", 20, true, L"20270104T132000106Z-a"});
    files.push_back({L"Old_20270104_132000.reg", 5, true});
    files.push_back({L"Older_20270104_132000.reg", 6, true});
    const std::vector<std::vector<size_t>> lines = group_into_changes(files);
    EXPECT_EQ(lines,
              (std::vector<std::vector<size_t>>{{7, 6}, {5}, {4}, {3}, {2}, {1}, {0}, {8, 9}}));
}
