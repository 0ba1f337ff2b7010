// The change runner against a machine held in memory and a scripted person:
// the order of the questions, what each "No" and each failure leaves behind,
// and undo of whole commands.
#include "core/change_runner.h"
#include "core/change_texts.h"
#include "memory_machine.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const std::wstring SERVICES = L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\";

std::wstring key_of(const std::wstring& service) {
    return SERVICES + service;
}

ValueTarget start_of(const std::wstring& service) {
    return {key_of(service), L"Start", PathEnds::exact};
}

bool contains(const std::vector<std::wstring>& lines, std::wstring_view part) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::wstring& line) {
        return line.find(part) != std::wstring::npos;
    });
}

class ChangeRunnerTest : public ::testing::Test {
  protected:
    void add_service(const std::wstring& name, std::uint32_t start) {
        machine_.set_dword(key_of(name), L"Start", start);
    }
    ChangeOutcome run(const ChangePlan& plan, std::vector<bool> answers) {
        person_.answers = std::move(answers);
        person_.questions.clear();
        person_.events.clear();
        return runner_.run(plan);
    }
    ChangePlan apply(const std::wstring& service, const std::wstring& typed_value,
                     const std::wstring& name = L"Start") {
        return apply_dword_plan(
            TypedDword{ValueTarget{key_of(service), name, PathEnds::exact}, typed_value, true});
    }
    std::uint32_t start(const std::wstring& service) {
        std::optional<StoredValue> value = machine_.value(key_of(service), L"Start");
        return value ? static_cast<std::uint32_t>(value->bytes[0]) : 99u;
    }

    MemoryMachine machine_;
    ScriptedFrontEnd person_;
    ChangeRunner runner_{machine_, person_};
};

// Every question a single write can meet, in their order: driver-only value,
// target (the value would be created), service guard, confirmation.
TEST_F(ChangeRunnerTest, QuestionsComeInOrderAndEachNoLeavesEverythingUntouched) {
    machine_.set_dword(key_of(L"Svc"), L"Type", 16);
    machine_.warnings[L"Svc"] = {L"Its ErrorControl is 3."};
    const std::vector<std::wstring> order = {L"Driver-only startup value", L"Check the write target",
                                             L"Critical service warning", L"Confirm registry write"};
    for (size_t declined = 0; declined < order.size(); ++declined) {
        SCOPED_TRACE(declined);
        std::vector<bool> answers(declined, true);
        answers.push_back(false);
        ChangeOutcome outcome = run(apply(L"Svc", L"1"), answers);
        EXPECT_EQ(outcome.status, ChangeStatus::declined);
        EXPECT_EQ(person_.titles_asked(),
                  std::vector<std::wstring>(order.begin(),
                                            order.begin() + static_cast<std::ptrdiff_t>(declined) + 1));
        EXPECT_TRUE(machine_.journal.empty()) << "backed up, saved or wrote after a No";
        EXPECT_TRUE(person_.logs.empty());
        EXPECT_FALSE(runner_.can_undo());
    }
    ChangeOutcome outcome = run(apply(L"Svc", L"1"), {true, true, true, true});
    EXPECT_EQ(outcome.status, ChangeStatus::done);
    EXPECT_EQ(person_.questions[0].kind, QuestionKind::driver_only);
    EXPECT_EQ(person_.questions[1].kind, QuestionKind::target_warning);
    EXPECT_EQ(person_.questions[2].kind, QuestionKind::service_warning);
    EXPECT_EQ(person_.questions[3].kind, QuestionKind::confirmation);
    // The untouched start types are saved once, before the backup and the write.
    EXPECT_EQ(machine_.journal, (std::vector<std::wstring>{L"save untouched", L"backup " + key_of(L"Svc"),
                                                           L"write " + key_of(L"Svc") + L"\\Start"}));
    EXPECT_EQ(start(L"Svc"), 1u);
    EXPECT_EQ(person_.events_starting(L"changed"),
              std::vector<std::wstring>{L"changed " + key_of(L"Svc") + L"\\Start"});
    EXPECT_EQ(person_.events_starting(L"info"),
              std::vector<std::wstring>{L"info Registry updated: " + std::wstring(REGISTRY_UPDATED_TEXT)});
    EXPECT_TRUE(contains(person_.logs, L"Set " + key_of(L"Svc") + L"\\Start: unknown -> 1 (System)"));
    EXPECT_TRUE(runner_.can_undo());
}

TEST_F(ChangeRunnerTest, RefusalsComeBeforeAnyQuestionThatWrites) {
    add_service(L"Svc", 3);
    struct Case {
        const char* what;
        std::wstring path, name, value;
        bool admin;
        std::wstring error; // the one box
    };
    const std::vector<Case> cases = {
        {"no path", L"", L"Start", L"4", true, L"error Missing path: Enter or select a registry path."},
        {"no name", key_of(L"Svc"), L"", L"4", true,
         L"error Missing value name: Enter a registry value name, for example Start."},
        {"not a number", key_of(L"Svc"), L"Start", L"four", true,
         L"error Invalid value: " + std::wstring(INVALID_DWORD_MESSAGE)},
        {"no administrator", key_of(L"Svc"), L"Start", L"4", false,
         L"error Administrator required: This change requires administrator rights. Restart the app "
         L"as administrator."},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        machine_.admin = test.admin;
        ChangeOutcome outcome = run(
            apply_dword_plan(TypedDword{ValueTarget{test.path, test.name, PathEnds::exact}, test.value, true}),
            {true, true, true});
        EXPECT_EQ(outcome.status, ChangeStatus::refused);
        EXPECT_TRUE(person_.questions.empty());
        EXPECT_EQ(person_.events, (std::vector<std::wstring>{test.error, L"finished"}));
        EXPECT_TRUE(machine_.journal.empty());
        EXPECT_EQ(start(L"Svc"), 3u);
    }
}

TEST_F(ChangeRunnerTest, FailuresTellWhatWasAndWasNotWritten) {
    struct Case {
        const char* what;
        std::function<void(MemoryMachine&)> fault;
        size_t services;
        ChangeStatus status;
        std::vector<std::uint32_t> starts_after; // of A, B, C
        std::wstring box_start;                   // the last box
    };
    const std::vector<Case> cases = {
        {"backup of the one key fails", [](MemoryMachine& m) { m.failing_backups.insert(key_of(L"A")); }, 1,
         ChangeStatus::failed, {3, 3, 3}, L"error Write failed: reg export ended with 1."},
        {"backup of the second key of three fails",
         [](MemoryMachine& m) { m.failing_backups.insert(key_of(L"B")); }, 3, ChangeStatus::failed,
         {3, 3, 3}, L"error Write failed: Backup of B failed: reg export ended with 1.\n\nNothing was written."},
        {"write fails in the middle of a batch",
         [](MemoryMachine& m) { m.failing_writes.insert(key_of(L"B") + L"\\Start"); }, 3, ChangeStatus::partial,
         {4, 3, 4}, L"error Start types changed: 2 of 3 changed; failed: B (Access is denied.)"},
        {"read back differs", [](MemoryMachine& m) { m.misreported_writes.insert(key_of(L"A") + L"\\Start"); },
         1, ChangeStatus::failed, {3, 3, 3},
         L"error Write failed: " + key_of(L"A") + L"\\Start holds 3 after the write, not 4."},
        {"guard cannot read", [](MemoryMachine& m) { m.guard_fails = true; }, 3, ChangeStatus::done, {4, 4, 4},
         L"info Start types changed: 3 of 3 changed."},
        {"state query fails", [](MemoryMachine& m) { m.states_fail = true; }, 3, ChangeStatus::done,
         {4, 4, 4}, L"info Start types changed: 3 of 3 changed."},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        MemoryMachine machine;
        ScriptedFrontEnd person;
        person.answers = {true, true, true};
        for (const wchar_t* name : {L"A", L"B", L"C"}) {
            machine.set_dword(key_of(name), L"Start", 3);
            machine.states[name] = ServiceState::stopped;
        }
        test.fault(machine);
        ChangeRunner runner(machine, person);
        const std::vector<std::wstring> all = {L"A", L"B", L"C"};
        ChangeOutcome outcome = runner.run(
            set_start_plan({all.begin(), all.begin() + static_cast<std::ptrdiff_t>(test.services)},
                           WholeNumber::from_unsigned(4)));
        EXPECT_EQ(outcome.status, test.status);
        for (size_t index = 0; index < all.size(); ++index) {
            std::optional<StoredValue> value = machine.value(key_of(all[index]), L"Start");
            EXPECT_EQ(value, dword_value(test.starts_after[index])) << index;
        }
        std::vector<std::wstring> boxes = person.events_starting(L"error");
        for (const std::wstring& info : person.events_starting(L"info"))
            boxes.push_back(info);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], test.box_start);
        // A backup that failed means nothing at all was written.
        if (!machine.failing_backups.empty())
            EXPECT_TRUE(machine.writes().empty());
        // Whatever reached the registry can be undone.
        EXPECT_EQ(runner.can_undo(), !machine.writes().empty());
    }
}

// A key whose name holds a carriage return cannot be carried by a .reg file:
// several rows get the invisible-character warning and the refusal before
// any backup, as the single write does.
TEST_F(ChangeRunnerTest, BatchWithALineBreakInAKeyIsWarnedAndRefusedBeforeAnyBackup) {
    add_service(L"Plain", 3);
    add_service(L"Bad\rKey", 3);
    ChangeOutcome outcome =
        run(set_start_plan({L"Plain", L"Bad\rKey"}, WholeNumber::from_unsigned(4)), {true, true});
    EXPECT_EQ(person_.titles_asked(),
              (std::vector<std::wstring>{L"Check the write target", L"Confirm registry write"}));
    EXPECT_NE(person_.questions[0].text.find(L"Bad<U+000D>Key"), std::wstring::npos)
        << person_.questions[0].text;
    EXPECT_EQ(outcome.status, ChangeStatus::failed);
    EXPECT_TRUE(machine_.journal.empty());
    ASSERT_EQ(person_.events_starting(L"error").size(), 1u);
    EXPECT_NE(person_.events_starting(L"error")[0].find(L"holds a line break"), std::wstring::npos);
    EXPECT_EQ(start(L"Plain"), 3u);

    // Without a backup there is nothing a line break could spoil.
    runner_.settings().backup = false;
    outcome = run(set_start_plan({L"Plain", L"Bad\rKey"}, WholeNumber::from_unsigned(4)), {true, true});
    EXPECT_EQ(outcome.status, ChangeStatus::done);
    EXPECT_EQ(start(L"Bad\rKey"), 4u);
}

TEST_F(ChangeRunnerTest, UndoPutsBackEveryServiceOfTheLastBatch) {
    add_service(L"A", 2);
    add_service(L"B", 3);
    machine_.set_dword(key_of(L"B"), L"DelayedAutostart", 0);
    add_service(L"C", 4);
    ASSERT_EQ(run(set_start_plan({L"A", L"B", L"C"}, WholeNumber::from_unsigned(4), 1), {true}).status,
              ChangeStatus::done);
    ASSERT_EQ(start(L"A"), 4u);
    ASSERT_TRUE(runner_.can_undo());

    std::optional<ChangePlan> undo = runner_.undo_plan();
    ASSERT_TRUE(undo.has_value());
    ChangeOutcome outcome = run(*undo, {true});
    EXPECT_EQ(outcome.status, ChangeStatus::done);
    EXPECT_EQ(person_.questions[0].kind, QuestionKind::confirmation);
    EXPECT_EQ(person_.questions[0].text.rfind(L"This will put back 6 values:", 0), 0u)
        << person_.questions[0].text;
    EXPECT_EQ(start(L"A"), 2u);
    EXPECT_EQ(start(L"B"), 3u);
    EXPECT_EQ(start(L"C"), 4u);
    EXPECT_EQ(machine_.value(key_of(L"B"), L"DelayedAutostart"), dword_value(0));
    // A and C had no DelayedAutostart: the undo removes the one the batch created.
    EXPECT_FALSE(machine_.value(key_of(L"A"), L"DelayedAutostart").has_value());
    EXPECT_EQ(person_.events_starting(L"changed").size(), 6u);
    EXPECT_FALSE(runner_.can_undo());
    // One step back only.
    outcome = run(ChangePlan{ChangeKind::undo, {}, {}, {}, {}, {}, {}}, {true});
    EXPECT_EQ(outcome.status, ChangeStatus::nothing_to_do);
    EXPECT_EQ(person_.events.front(),
              L"info Undo last change: There is no change of this session to undo.");
}

TEST_F(ChangeRunnerTest, UndoNamesAValueChangedSinceAndNoKeepsIt) {
    add_service(L"Svc", 3);
    ASSERT_EQ(run(apply(L"Svc", L"4"), {true}).status, ChangeStatus::done);
    machine_.set_dword(key_of(L"Svc"), L"Start", 2); // another hand
    machine_.journal.clear();

    ChangeOutcome outcome = run(*runner_.undo_plan(), {false});
    EXPECT_EQ(outcome.status, ChangeStatus::declined);
    ASSERT_EQ(person_.questions.size(), 1u);
    EXPECT_EQ(person_.questions[0].kind, QuestionKind::undo_changed_since);
    EXPECT_EQ(person_.questions[0].text,
              L"This will put back:\n\n" + key_of(L"Svc") +
                  L"\\Start\n\nNow: 2 (Automatic)\n"
                  L"After the undo: 3 (Manual)\n\n"
                  L"Changed since this program wrote it (the undo overwrites that change):\n" +
                  key_of(L"Svc") +
                  L"\\Start: this program wrote 4 (Disabled), it holds "
                  L"2 (Automatic) now.\n\nContinue?");
    EXPECT_EQ(start(L"Svc"), 2u);
    EXPECT_TRUE(machine_.journal.empty());
    EXPECT_TRUE(runner_.can_undo());

    // Unchanged since: the plain question.
    machine_.set_dword(key_of(L"Svc"), L"Start", 4);
    run(*runner_.undo_plan(), {true});
    EXPECT_EQ(person_.questions[0].kind, QuestionKind::confirmation);
    EXPECT_EQ(person_.questions[0].text.find(L"Changed since"), std::wstring::npos);
    EXPECT_EQ(start(L"Svc"), 3u);
}

TEST_F(ChangeRunnerTest, RestoreIsVerifiedAndItIsWhatUndoPutsBack) {
    const std::wstring key = L"HKEY_CURRENT_USER\\Software\\Probe";
    machine_.set_dword(key, L"A", 1);
    machine_.set_dword(key, L"B", 5);
    // An earlier, unrelated write.
    ASSERT_EQ(run(apply_dword_plan(TypedDword{{key, L"Other", PathEnds::trimmed}, L"7", false}), {true}).status,
              ChangeStatus::done);

    ChangePlan restore;
    restore.kind = ChangeKind::restore;
    restore.restored_key = key;
    restore.source_file = L"probe.reg";
    restore.restore_preview = L"preview";
    restore.changes = {{{key, L"A", PathEnds::exact}, dword_value(2), {}, {}},
                       {{key, L"B", PathEnds::exact}, std::nullopt, {}, {}}};
    ChangeOutcome outcome = run(restore, {true});
    EXPECT_EQ(outcome.status, ChangeStatus::done);
    EXPECT_EQ(person_.questions[0].kind, QuestionKind::restore_preview);
    EXPECT_EQ(machine_.journal.back(), L"import " + key);
    // The import of a large file takes a while; the log says what runs.
    EXPECT_EQ(person_.events_starting(L"log Importing"),
              std::vector<std::wstring>{L"log Importing 2 values into " + key + L"..."});
    EXPECT_EQ(person_.events_starting(L"info"),
              std::vector<std::wstring>{L"info Restored: The key " + key + L" was restored from:\nprobe.reg"});
    EXPECT_EQ(machine_.value(key, L"A"), dword_value(2));
    EXPECT_FALSE(machine_.value(key, L"B").has_value());

    // The undo offers the restore, not the older write.
    std::optional<ChangePlan> undo = runner_.undo_plan();
    ASSERT_TRUE(undo.has_value());
    ASSERT_EQ(undo->changes.size(), 2u);
    run(*undo, {true});
    EXPECT_EQ(machine_.value(key, L"A"), dword_value(1));
    EXPECT_EQ(machine_.value(key, L"B"), dword_value(5));
    EXPECT_EQ(machine_.value(key, L"Other"), dword_value(7));

    // Nothing differs: an information box instead of the question, no import.
    ChangePlan same = restore;
    same.changes.clear();
    machine_.journal.clear();
    outcome = run(same, {true});
    EXPECT_EQ(outcome.status, ChangeStatus::nothing_to_do);
    EXPECT_TRUE(person_.questions.empty());
    EXPECT_TRUE(machine_.journal.empty());
    ASSERT_EQ(person_.events_starting(L"info").size(), 1u);
    // A key the restore creates is imported even without a value.
    same.restore_creates_key = true;
    same.restored_key = key + L"\\New";
    run(same, {true});
    EXPECT_EQ(machine_.journal, std::vector<std::wstring>{L"import " + key + L"\\New"});

    // An import that leaves a value as it was is incomplete, and says which.
    machine_.failing_writes.insert(key + L"\\A");
    outcome = run(restore, {true});
    EXPECT_EQ(outcome.status, ChangeStatus::partial);
    EXPECT_EQ(person_.events_starting(L"error"),
              std::vector<std::wstring>{L"error Restore incomplete: The import ran, but these values of " +
                                        key + L" do not hold the file's data:\n\nA"});
}

TEST_F(ChangeRunnerTest, WhatIfChecksEverythingAndWritesNothing) {
    add_service(L"Svc", 3);
    machine_.admin = false;
    runner_.settings().what_if = true;
    ChangeOutcome outcome = run(set_start_plan({L"Svc"}, WholeNumber::from_unsigned(4)), {});
    EXPECT_EQ(outcome.status, ChangeStatus::done);
    EXPECT_TRUE(person_.questions.empty());
    EXPECT_TRUE(machine_.journal.empty());
    EXPECT_EQ(person_.logs,
              std::vector<std::wstring>{L"Would set " + key_of(L"Svc") + L"\\Start: 3 -> 4 (Disabled)"});
    EXPECT_FALSE(runner_.can_undo());
}

TEST_F(ChangeRunnerTest, RunningServicesAreOfferedAStopAndALeftWaitShowsNoBox) {
    for (const wchar_t* name : {L"A", L"B"}) {
        add_service(name, 3);
        machine_.states[name] = ServiceState::running;
    }
    run(set_start_plan({L"A", L"B"}, WholeNumber::from_unsigned(4)), {true, true});
    ASSERT_EQ(person_.titles_asked(),
              (std::vector<std::wstring>{L"Confirm registry write", L"Stop service"}));
    EXPECT_EQ(person_.questions[1].text,
              L"These services are running: A and B. Disabled applies from their next start.\n\n"
              L"Stop them now?");
    EXPECT_TRUE(contains(person_.logs, L"Waiting for A to stop: 5 s of 30 s."));
    EXPECT_TRUE(contains(person_.logs, L"Waiting for A to stop: 10 s of 30 s."));
    EXPECT_EQ(person_.events.back(), L"finished");
    EXPECT_EQ(person_.events[person_.events.size() - 2], L"info Service stopped: A stopped.\nB stopped.");

    // Leaving the wait (the window closes): logged, no box for nobody.
    std::stop_source closing;
    closing.request_stop();
    runner_.settings().leave_waits = closing.get_token();
    for (const wchar_t* name : {L"A", L"B"})
        machine_.states[name] = ServiceState::running;
    run(set_start_plan({L"A"}, WholeNumber::from_unsigned(4)), {true, true, true});
    EXPECT_TRUE(person_.events_starting(L"info Service").empty());
    EXPECT_TRUE(person_.events_starting(L"error Service").empty());
}

} // namespace
