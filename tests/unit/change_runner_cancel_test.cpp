// A batch the person cancels: what its progress tells, and that a cancel
// ends it before the next backup or write, with exactly what was written
// kept, told and undoable.
#include "core/change_runner.h"
#include "memory_computer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

const std::wstring SERVICES = L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\";
const std::vector<std::wstring> NAMES = {L"A", L"B", L"C", L"D", L"E"};

std::wstring key_of(const std::wstring& service) {
    return SERVICES + service;
}

// A person who presses Cancel when the progress reaches a given step.
class CancellingPerson : public ScriptedFrontEnd {
  public:
    std::optional<BatchProgress> cancel_at;
    std::stop_source cancel;
    std::vector<std::wstring> progress;

    void batch_progress(const BatchProgress& step) override {
        progress.push_back(batch_progress_text(step));
        if (cancel_at && cancel_at->step == step.step && cancel_at->done == step.done)
            cancel.request_stop();
    }
};

class BatchCancelTest : public ::testing::Test {
  protected:
    BatchCancelTest() {
        for (const std::wstring& name : NAMES)
            machine_.set_dword(key_of(name), L"Start", 3);
        person_.answers = {true};
        runner_.settings().cancel = person_.cancel.get_token();
    }
    ChangeOutcome disable_all() {
        return runner_.run(set_start_plan(NAMES, WholeNumber::from_unsigned(4)));
    }
    size_t journal_count(std::wstring_view prefix) const {
        return static_cast<size_t>(
            std::count_if(machine_.journal.begin(), machine_.journal.end(),
                          [&](const std::wstring& line) { return line.starts_with(prefix); }));
    }

    MemoryComputer machine_;
    CancellingPerson person_;
    ChangeRunner runner_{machine_, person_};
};

TEST_F(BatchCancelTest, ProgressTellsEachBackupAndWriteOfABatch) {
    EXPECT_EQ(disable_all().status, ChangeStatus::done);
    EXPECT_EQ(
        person_.progress,
        (std::vector<std::wstring>{
            L"Backing up 0 of 5\u2026",
            L"Saving every service's start type before the first change\u2026",
            L"Backing up 0 of 5\u2026", L"Backing up 1 of 5\u2026", L"Backing up 2 of 5\u2026",
            L"Backing up 3 of 5\u2026", L"Backing up 4 of 5\u2026", L"Backing up 5 of 5\u2026",
            L"Reading 5 values again\u2026", L"Writing 0 of 5\u2026", L"Writing 1 of 5\u2026",
            L"Writing 2 of 5\u2026", L"Writing 3 of 5\u2026", L"Writing 4 of 5\u2026",
            L"Writing 5 of 5\u2026", L"Showing 5 changed values\u2026", L"Reading the state of 5 services\u2026"}));
}

TEST_F(BatchCancelTest, OneValueTellsNoProgress) {
    person_.answers = {true};
    runner_.run(set_start_plan({L"A"}, WholeNumber::from_unsigned(4)));
    EXPECT_TRUE(person_.progress.empty());
}

// Cancelled before write N: the first N stay written, the rest untouched,
// and undo puts back exactly those N.
TEST_F(BatchCancelTest, CancelAfterNWritesKeepsExactlyThoseAndUndoCoversThem) {
    struct Case {
        size_t written;
        ChangeStatus status;
        std::wstring summary;
    };
    const std::vector<Case> cases = {
        {0, ChangeStatus::failed,
         L"info Start types changed: 0 of 5 changed; 5 not written (cancelled)"},
        {1, ChangeStatus::partial,
         L"info Start types changed: 1 of 5 changed; 4 not written (cancelled)"},
        {4, ChangeStatus::partial,
         L"info Start types changed: 4 of 5 changed; 1 not written (cancelled)"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.written);
        for (const std::wstring& name : NAMES)
            machine_.set_dword(key_of(name), L"Start", 3);
        machine_.journal.clear();
        person_.cancel = std::stop_source();
        runner_.settings().cancel = person_.cancel.get_token();
        person_.answers = {true};
        person_.questions.clear();
        person_.events.clear();
        person_.logs.clear();
        person_.cancel_at = BatchProgress{BatchStep::writing, test.written, NAMES.size()};

        const ChangeOutcome outcome = disable_all();
        EXPECT_EQ(outcome.status, test.status);
        EXPECT_EQ(outcome.written.size(), test.written);
        EXPECT_EQ(machine_.writes().size(), test.written);
        for (size_t index = 0; index < NAMES.size(); ++index)
            EXPECT_EQ(machine_.value(key_of(NAMES[index]), L"Start"),
                      dword_value(index < test.written ? 4 : 3))
                << index;
        // A cancel is the person's own choice: information, not an error,
        // with the names of what was not written in the log only.
        EXPECT_TRUE(person_.events_starting(L"error").empty());
        EXPECT_EQ(person_.events_starting(L"info"), std::vector<std::wstring>{test.summary});
        EXPECT_NE(std::find(person_.logs.begin(), person_.logs.end(),
                            L"Cancelled: " + std::to_wstring(test.written) +
                                L" of 5 written; the rest were left as they are."),
                  person_.logs.end());
        std::wstring unwritten = L"Not written (cancelled): ";
        for (size_t index = test.written; index < NAMES.size(); ++index)
            unwritten += (index > test.written ? L", " : L"") + NAMES[index];
        EXPECT_NE(std::find(person_.logs.begin(), person_.logs.end(), unwritten),
                  person_.logs.end());
        // Every backup was made before the first write; those of the keys
        // written stay, those of the keys never written go.
        EXPECT_EQ(journal_count(L"backup "), NAMES.size());
        std::vector<std::wstring> discarded;
        std::vector<std::wstring> kept;
        for (size_t index = 0; index < NAMES.size(); ++index)
            (index < test.written ? kept : discarded).push_back(key_of(NAMES[index]) + L".reg");
        std::vector<std::wstring> discards;
        for (const std::wstring& line : machine_.journal)
            if (line.starts_with(L"discard "))
                discards.push_back(line.substr(8));
        EXPECT_EQ(discards, discarded);
        if (test.written > 0) {
            const std::wstring removed = std::to_wstring(NAMES.size() - test.written);
            EXPECT_NE(std::find(person_.logs.begin(), person_.logs.end(),
                                L"Backups removed, since their keys were not written: " + removed +
                                    L" of " + removed + L"."),
                      person_.logs.end());
        }
        EXPECT_EQ(outcome.backup_files, kept);
        if (test.written == 0)
            continue; // the undo record of the case before stays
        ASSERT_EQ(runner_.undo_record().size(), test.written);
        for (size_t index = 0; index < test.written; ++index) {
            EXPECT_EQ(runner_.undo_record()[index].target.path, key_of(NAMES[index]));
            EXPECT_EQ(runner_.undo_record()[index].before, dword_value(3));
        }
    }
}

TEST_F(BatchCancelTest, CancelDuringBackupsMakesNoFurtherBackupAndWritesNothing) {
    person_.cancel_at = BatchProgress{BatchStep::backing_up, 2, NAMES.size()};
    const ChangeOutcome outcome = disable_all();
    EXPECT_EQ(outcome.status, ChangeStatus::failed);
    EXPECT_TRUE(machine_.writes().empty());
    EXPECT_EQ(journal_count(L"backup "), 2u) << "a backup after the cancel was made";
    EXPECT_EQ(journal_count(L"discard "), 2u) << "backups of nothing written were kept";
    EXPECT_TRUE(outcome.backup_files.empty());
    EXPECT_FALSE(runner_.can_undo());
    for (const std::wstring& name : NAMES)
        EXPECT_EQ(machine_.value(key_of(name), L"Start"), dword_value(3));
}

} // namespace
