// The journal's lines written and read back exactly, a line cut at any byte
// or damaged anywhere skipped and never misread, the size bound, and the
// runner's two records around its writes.
#include "core/change_journal.h"
#include "core/change_runner.h"
#include "memory_journal.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const std::wstring SPOOLER = L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Spooler";

JournalPlanned planned_record(std::wstring command, size_t values = 2) {
    JournalPlanned planned;
    planned.stamp = {command, L"2027-01-04T14:20:05+01:00", L"PC\u00e9", L"DOMAIN\\\"root\""};
    planned.kind = ChangeKind::set_start;
    for (size_t index = 0; index < values; ++index)
        planned.values.push_back({{SPOOLER + std::to_wstring(index), L"Start", PathEnds::exact},
                                  std::optional<StoredValue>(dword_value(2)),
                                  dword_value(4)});
    planned.backups = {L"C:\\users\\root\\Desktop\\RegistryBackups\\Spooler_20270104_142005.reg"};
    return planned;
}

std::vector<JournalRecord> odd_records() {
    JournalPlanned odd = planned_record(L"20270104T132005000Z-7f");
    odd.kind = ChangeKind::undo;
    odd.undoes = L"20270104T131000000Z-1";
    // Every kind of old data: unknown (key unreadable), no value, a value;
    // names with quotes, control characters, a lone surrogate and non-ASCII.
    odd.values = {
        {{L"HKLM\\SOFTWARE\\A \"q\"\\b", L"", PathEnds::trimmed}, std::nullopt, std::nullopt},
        {{SPOOLER, L"tab\there\nline \xD800 \u65e5\u672c \U0001F600", PathEnds::exact},
         std::optional<StoredValue>(),
         StoredValue{3, {0x00, 0xff, 0x10}}},
        {{SPOOLER, L"Empty", PathEnds::exact},
         std::optional<StoredValue>(StoredValue{1, {}}),
         StoredValue{0xFFFFFFFFu, {0x7f}}},
    };
    odd.backups = {};
    return {planned_record(L"20270104T132005000Z-1"), odd,
            JournalEnded{L"20270104T132005000Z-1",
                         L"2027-01-04T14:20:06+01:00",
                         {0, 1},
                         {{2, L"Access is denied. \u2014 \"x\""}}},
            JournalEnded{L"c", L"t", {}, {}},
            JournalTold{L"20270104T132005000Z-7f", L"2027-01-04T15:00:00-05:30"}};
}

TEST(ChangeJournal, RecordsReadBackExactly) {
    for (const JournalRecord& record : odd_records()) {
        const std::string line = journal_line(record);
        ASSERT_EQ(line.find('\n'), line.size() - 1) << line; // one line each
        const std::optional<JournalRecord> read = parse_journal_line(line);
        ASSERT_TRUE(read) << line;
        EXPECT_TRUE(*read == record) << line;
    }
    std::string file;
    for (const JournalRecord& record : odd_records())
        file += journal_line(record);
    EXPECT_EQ(parse_journal(file), odd_records());
}

// A kill while a record is written leaves any prefix of its line: each one
// reads as the records before it, and the next record appended after it
// reads whole; a damaged byte anywhere in a line (a torn sector) drops that
// line alone.
TEST(ChangeJournal, ALineCutOrDamagedAnywhereIsSkippedNeverMisread) {
    const std::vector<JournalRecord> records = odd_records();
    const std::string before = journal_line(records[0]);
    const std::string cut = journal_line(records[1]);
    const JournalRecord next = records[2];
    for (size_t length = 0; length <= cut.size(); ++length) {
        const std::string file = before + cut.substr(0, length);
        std::vector<JournalRecord> expected{records[0]};
        if (length == cut.size())
            expected.push_back(records[1]);
        EXPECT_EQ(parse_journal(file), expected) << "cut at " << length;
        // Cut just before its line's end, the record itself is whole.
        if (length + 1 == cut.size())
            expected.push_back(records[1]);
        expected.push_back(next);
        EXPECT_EQ(parse_journal(file + journal_append_bytes(file, next)), expected)
            << "appended after a cut at " << length;
    }
    for (size_t at = 0; at + 1 < cut.size(); ++at) {
        for (unsigned char flip : {0x01, 0x20, 0x80}) {
            std::string damaged = cut;
            damaged[at] = static_cast<char>(damaged[at] ^ flip);
            if (damaged[at] == '\n')
                continue; // a line split in two: both halves are cut lines, tested above
            EXPECT_EQ(parse_journal(before + damaged + journal_line(next)),
                      (std::vector<JournalRecord>{records[0], next}))
                << "byte " << at << " ^ " << int(flip);
        }
    }
}

TEST(ChangeJournal, CommandsKnowTheirEndTheirTellingAndTheirUndo) {
    JournalPlanned first = planned_record(L"a");
    JournalPlanned killed = planned_record(L"b");
    JournalPlanned undo = planned_record(L"c");
    undo.kind = ChangeKind::undo;
    undo.undoes = L"a";
    JournalPlanned failed_undo = planned_record(L"d");
    failed_undo.kind = ChangeKind::undo;
    failed_undo.undoes = L"b";
    const std::vector<JournalCommand> commands = journal_commands(
        {first, killed, JournalEnded{L"a", L"t", {0, 1}, {}}, JournalTold{L"b", L"t"}, undo,
         JournalEnded{L"c", L"t", {1}, {}}, failed_undo,
         JournalEnded{L"d", L"t", {}, {{0, L"denied"}}}, JournalTold{L"zz", L"t"}});
    ASSERT_EQ(commands.size(), 4u);
    struct Expected {
        bool ended, told, undone;
    };
    const Expected expected[] = {
        {true, false, true}, {false, true, false}, {true, false, false}, {true, false, false}};
    for (size_t index = 0; index < 4; ++index) {
        EXPECT_EQ(commands[index].ended.has_value(), expected[index].ended) << index;
        EXPECT_EQ(commands[index].told, expected[index].told) << index;
        EXPECT_EQ(commands[index].undone, expected[index].undone) << index;
    }
}

// Past the limit the oldest finished commands move out until half of it
// is left; a command that did not finish stays however old it is.
TEST(ChangeJournal, SizeBoundMovesOldFinishedCommandsAndKeepsUnfinishedOnes) {
    std::string file;
    const size_t line_size = journal_line(planned_record(L"c0", 20)).size();
    std::vector<std::wstring> finished;
    for (int index = 0; index < 10; ++index) {
        const std::wstring id = L"c" + std::to_wstring(index);
        file += journal_line(planned_record(id, 20));
        if (index != 1) // c1 was killed
            file += journal_line(JournalEnded{id, L"t", {0}, {}});
    }
    EXPECT_FALSE(split_journal(file, file.size()));
    const std::optional<JournalSplit> split = split_journal(file, 6 * line_size);
    ASSERT_TRUE(split);
    EXPECT_EQ(split->kept.size() + split->moved.size(), file.size());
    EXPECT_LE(split->kept.size(), 3 * line_size + journal_line(planned_record(L"c1", 20)).size());
    const std::vector<JournalCommand> kept = journal_commands(parse_journal(split->kept));
    const std::vector<JournalCommand> moved = journal_commands(parse_journal(split->moved));
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.front().planned.stamp.command, L"c1");
    EXPECT_FALSE(kept.front().ended);
    EXPECT_EQ(kept.back().planned.stamp.command, L"c9");
    EXPECT_EQ(moved.front().planned.stamp.command, L"c0");
    for (const JournalCommand& command : moved)
        EXPECT_TRUE(command.ended) << command.planned.stamp.command;
    EXPECT_EQ(kept.size() + moved.size(), 10u);
}

class RunnerJournalTest : public ::testing::Test {
  protected:
    RunnerJournalTest() {
        for (const wchar_t* service : {L"Alpha", L"Beta", L"Gamma"})
            machine_.set_dword(key_of(service), L"Start", 3);
        RunnerSettings settings;
        settings.journal = journal_;
        runner_ = std::make_unique<ChangeRunner>(machine_, person_, settings);
    }
    static std::wstring key_of(const std::wstring& service) {
        return L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\" + service;
    }
    MemoryComputer machine_;
    ScriptedFrontEnd person_;
    std::shared_ptr<MemoryJournal> journal_ = std::make_shared<MemoryJournal>(&machine_);
    std::unique_ptr<ChangeRunner> runner_;
};

// The planned record comes after the backups and before the first write,
// the ended one after the last; a write that fails is named in it.
TEST_F(RunnerJournalTest, PlannedBeforeTheFirstWriteEndedAfterTheLast) {
    machine_.failing_writes.insert(key_of(L"Beta") + L"\\Start");
    person_.answers = {true};
    const ChangeOutcome outcome =
        runner_->run(set_start_plan({L"Alpha", L"Beta", L"Gamma"}, WholeNumber::from_unsigned(4)));
    ASSERT_EQ(outcome.status, ChangeStatus::partial);
    std::vector<std::wstring> steps;
    for (const std::wstring& step : machine_.journal)
        if (step.starts_with(L"journal") || step.starts_with(L"write") ||
            step.starts_with(L"backup"))
            steps.push_back(step.starts_with(L"journal") ? step : step.substr(0, step.find(L' ')));
    EXPECT_EQ(steps, (std::vector<std::wstring>{L"backup", L"backup", L"backup", L"journal planned",
                                                L"write", L"write", L"journal ended"}));
    const std::vector<JournalCommand> commands = journal_commands(journal_->records());
    ASSERT_EQ(commands.size(), 1u);
    const JournalPlanned& planned = commands[0].planned;
    EXPECT_EQ(outcome.journal_command, planned.stamp.command);
    ASSERT_EQ(planned.values.size(), 3u);
    EXPECT_EQ(planned.values[1].target, (ValueTarget{key_of(L"Beta"), L"Start", PathEnds::exact}));
    EXPECT_EQ(planned.values[1].old_value, std::optional<StoredValue>(dword_value(3)));
    EXPECT_EQ(planned.values[1].new_value, dword_value(4));
    EXPECT_EQ(planned.backups, outcome.backup_files);
    ASSERT_TRUE(commands[0].ended);
    EXPECT_EQ(commands[0].ended->written, (std::vector<size_t>{0, 2}));
    ASSERT_EQ(commands[0].ended->failed.size(), 1u);
    EXPECT_EQ(commands[0].ended->failed[0].value, 1u);
}

// A declined command writes nothing and leaves no record; a journal that
// cannot be written is told in the log, and the change goes on.
TEST_F(RunnerJournalTest, NoRecordWithoutAWriteAndAFailingJournalIsTold) {
    person_.answers = {false};
    runner_->run(set_start_plan({L"Alpha"}, WholeNumber::from_unsigned(4)));
    EXPECT_TRUE(journal_->bytes.empty());
    journal_->fails = true;
    person_.answers = {true};
    person_.questions.clear();
    const ChangeOutcome outcome =
        runner_->run(set_start_plan({L"Alpha"}, WholeNumber::from_unsigned(4)));
    EXPECT_EQ(outcome.status, ChangeStatus::done);
    EXPECT_TRUE(outcome.journal_command.empty());
    EXPECT_TRUE(std::any_of(person_.logs.begin(), person_.logs.end(), [](const std::wstring& line) {
        return line.starts_with(L"The journal could not be written") &&
               line.ends_with(L"The disk is full.");
    }));
}

} // namespace
