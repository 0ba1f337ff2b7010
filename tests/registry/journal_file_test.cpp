// The journal's file on the disk: records appended after a line a kill cut
// short read back whole, and past its size bound the oldest finished
// commands move to a dated file beside it while a command that did not
// finish stays; reading gives every record, oldest first.
#include "system/journal_file.h"
#include "system/local_computer.h"
#include "support/registry_fixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

JournalPlanned planned(JournalFile& journal, size_t values) {
    JournalPlanned record;
    record.stamp = journal.new_stamp();
    for (size_t index = 0; index < values; ++index)
        record.values.push_back({{L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\S" +
                                      std::to_wstring(index),
                                  L"Start", PathEnds::exact},
                                 std::optional<StoredValue>(dword_value(3)),
                                 dword_value(4)});
    return record;
}

TEST(JournalFile, AppendsAfterACutLineAndKeepsItsSizeBound) {
    const std::filesystem::path folder = empty_temporary_folder(L"dorvanel-journal-file");
    LocalComputer computer(LocalComputerHooks{[] { return true; }, {}});
    JournalFile journal(computer, folder.wstring(), 20000);
    const JournalStamp stamp = journal.new_stamp();
    EXPECT_EQ(stamp.time.size(), 25u) << testing::PrintToString(stamp.time); // with its offset
    EXPECT_NE(journal.new_stamp().command, stamp.command);

    // A kill cut the first record short.
    const JournalPlanned killed = planned(journal, 3);
    const std::string line = journal_line(killed);
    std::ofstream(folder / std::wstring(JOURNAL_FILE_NAME), std::ios::binary)
        << line.substr(0, line.size() / 2);
    std::vector<JournalRecord> expected;
    const JournalPlanned unfinished = planned(journal, 3);
    journal.append(unfinished);
    expected.push_back(unfinished);
    EXPECT_EQ(journal.records(), expected);

    // Finished commands of 1 to 2 kB each, until the bound moves some out.
    for (int command = 0; command < 30; ++command) {
        const JournalPlanned record = planned(journal, 8);
        const JournalEnded end{record.stamp.command, record.stamp.time, {0, 1}, {}};
        journal.append(record);
        journal.append(end);
        expected.push_back(record);
        expected.push_back(end);
    }
    std::vector<std::wstring> files = journal_files_in(folder.wstring());
    ASSERT_GE(files.size(), 2u);
    EXPECT_EQ(files.back(), (folder / std::wstring(JOURNAL_FILE_NAME)).wstring());
    EXPECT_LE(std::filesystem::file_size(files.back()),
              20000u + 2 * journal_line(expected[1]).size());
    // The unfinished command stays in the journal itself.
    const std::string kept = [&] {
        std::ifstream stream(std::filesystem::path(files.back()), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }();
    const std::vector<JournalCommand> commands = journal_commands(parse_journal(kept));
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front().planned.stamp.command, unfinished.stamp.command);
    EXPECT_EQ(journal.records(), parse_journal(kept)); // the journal itself only
    // Every record is still there, whichever file holds it, each once.
    const std::vector<JournalRecord> read = journal_records_in(folder.wstring());
    EXPECT_EQ(read.size(), expected.size());
    for (const JournalRecord& record : expected)
        EXPECT_EQ(std::count(read.begin(), read.end(), record), 1);
    std::filesystem::remove_all(folder);
}

} // namespace
