// The change runner against a machine held in memory and a scripted person:
// the order of the questions, what each "No" and each failure leaves behind,
// and undo of whole commands.
#include "core/change_runner.h"
#include "core/change_texts.h"
#include "memory_computer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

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

    MemoryComputer machine_;
    ScriptedFrontEnd person_;
    ChangeRunner runner_{machine_, person_};
};

// Each value that failed carries the system's error number where the system
// gave one, for the console's ErrorCode; none where the failure is the
// program's own (a lost connection, a value left for a later batch).
TEST_F(ChangeRunnerTest, FailedValuesCarryTheSystemsErrorNumber) {
    struct Case {
        const char* what;
        std::function<void(MemoryComputer&)> fault;
        std::vector<std::optional<unsigned long>> codes; // of each failed value, in order
    };
    const std::vector<Case> cases = {
        {"the registry refuses one write",
         [](MemoryComputer& m) { m.failing_writes.insert(key_of(L"B") + L"\\Start"); },
         {5u}},
        {"the connection is lost after the first write",
         [](MemoryComputer& m) {
             m.name = L"SERVER01";
             m.writes_before_connection_lost = 1;
         },
         {std::nullopt, std::nullopt}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        MemoryComputer machine;
        ScriptedFrontEnd person;
        person.answers = {true, true, true};
        for (const wchar_t* name : {L"A", L"B", L"C"})
            machine.set_dword(key_of(name), L"Start", 3);
        test.fault(machine);
        ChangeRunner runner(machine, person);
        const ChangeOutcome outcome =
            runner.run(set_start_plan({L"A", L"B", L"C"}, WholeNumber::from_unsigned(4)));
        std::vector<std::optional<unsigned long>> codes;
        for (const FailedTarget& failed : outcome.failed)
            codes.push_back(failed.error_code);
        EXPECT_EQ(codes, test.codes);
    }
}

// Every question a single write can meet, in their order: driver-only value,
// target (the value would be created), service guard, confirmation.
TEST_F(ChangeRunnerTest, QuestionsComeInOrderAndEachNoLeavesEverythingUntouched) {
    machine_.set_dword(key_of(L"Svc"), L"Type", 16);
    machine_.warnings[L"Svc"] = {L"Its ErrorControl is 3."};
    const std::vector<std::wstring> order = {L"Driver-only startup value",
                                             L"Check the write target", L"Critical service warning",
                                             L"Confirm registry write"};
    for (size_t declined = 0; declined < order.size(); ++declined) {
        SCOPED_TRACE(declined);
        std::vector<bool> answers(declined, true);
        answers.push_back(false);
        ChangeOutcome outcome = run(apply(L"Svc", L"1"), answers);
        EXPECT_EQ(outcome.status, ChangeStatus::declined);
        EXPECT_EQ(person_.titles_asked(),
                  std::vector<std::wstring>(
                      order.begin(), order.begin() + static_cast<std::ptrdiff_t>(declined) + 1));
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
    EXPECT_EQ(machine_.journal,
              (std::vector<std::wstring>{L"save untouched", L"backup " + key_of(L"Svc"),
                                         L"write " + key_of(L"Svc") + L"\\Start"}));
    EXPECT_EQ(start(L"Svc"), 1u);
    EXPECT_EQ(person_.events_starting(L"changed"),
              std::vector<std::wstring>{L"changed " + key_of(L"Svc") + L"\\Start"});
    EXPECT_EQ(person_.events_starting(L"info"),
              std::vector<std::wstring>{L"info Registry updated: " +
                                        std::wstring(REGISTRY_UPDATED_TEXT)});
    EXPECT_TRUE(
        contains(person_.logs, L"Set " + key_of(L"Svc") + L"\\Start: unknown -> 1 (System)"));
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
        {"no path", L"", L"Start", L"4", true,
         L"error Missing path: Enter or select a registry path."},
        {"no name", key_of(L"Svc"), L"", L"4", true,
         L"error Missing value name: Enter a registry value name, for example Start."},
        {"not a number", key_of(L"Svc"), L"Start", L"four", true,
         L"error Invalid value: " + std::wstring(INVALID_DWORD_MESSAGE)},
        {"no administrator", key_of(L"Svc"), L"Start", L"4", false,
         L"error Administrator required: This change requires administrator rights. Restart the "
         L"app "
         L"as administrator."},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        machine_.admin = test.admin;
        ChangeOutcome outcome =
            run(apply_dword_plan(TypedDword{ValueTarget{test.path, test.name, PathEnds::exact},
                                            test.value, true}),
                {true, true, true});
        EXPECT_EQ(outcome.status, ChangeStatus::refused);
        EXPECT_TRUE(person_.questions.empty());
        EXPECT_EQ(person_.events, (std::vector<std::wstring>{test.error, L"finished"}));
        EXPECT_TRUE(machine_.journal.empty());
        EXPECT_EQ(start(L"Svc"), 3u);
    }
}

// A number no DWORD holds would be refused by the write: it is refused
// before any warning, confirmation, saved start types or backup.
TEST_F(ChangeRunnerTest, ANumberNoDwordHoldsIsRefusedBeforeAnythingIsAskedOrMade) {
    add_service(L"Svc", 3);
    const std::wstring message =
        L"The value 4294967296 does not fit in a DWORD (0 to 4294967295). Nothing was written.";
    const std::vector<std::pair<const char*, ChangePlan>> plans{
        {"typed", apply(L"Svc", L"4294967296")},
        {"a start type", set_start_plan({L"Svc"}, WholeNumber::from_digits(L"4294967296"))},
    };
    for (const auto& [what, plan] : plans) {
        SCOPED_TRACE(what);
        const ChangeOutcome outcome = run(plan, {true, true, true, true});
        EXPECT_EQ(outcome.status, ChangeStatus::failed);
        EXPECT_TRUE(person_.questions.empty());
        EXPECT_EQ(person_.events,
                  (std::vector<std::wstring>{L"log Write failed: " + message,
                                             L"error Write failed: " + message, L"finished"}));
        EXPECT_TRUE(machine_.journal.empty());
        EXPECT_EQ(start(L"Svc"), 3u);
    }
}

TEST_F(ChangeRunnerTest, FailuresTellWhatWasAndWasNotWritten) {
    struct Case {
        const char* what;
        std::function<void(MemoryComputer&)> fault;
        size_t services;
        ChangeStatus status;
        std::vector<std::uint32_t> starts_after; // of A, B, C
        std::wstring box_start;                  // the last box
    };
    const std::vector<Case> cases = {
        {"backup of the one key fails",
         [](MemoryComputer& m) { m.failing_backups.insert(key_of(L"A")); },
         1,
         ChangeStatus::failed,
         {3, 3, 3},
         L"error Write failed: reg export ended with 1."},
        {"backup of the second key of three fails",
         [](MemoryComputer& m) { m.failing_backups.insert(key_of(L"B")); },
         3,
         ChangeStatus::failed,
         {3, 3, 3},
         L"error Write failed: Backup of B failed: reg export ended with 1.\n\nNothing was "
         L"written."},
        {"write fails in the middle of a batch",
         [](MemoryComputer& m) { m.failing_writes.insert(key_of(L"B") + L"\\Start"); },
         3,
         ChangeStatus::partial,
         {4, 3, 4},
         L"error Start types changed: 2 of 3 changed; failed: B (Access is denied.)"},
        {"every write of a batch fails",
         [](MemoryComputer& m) {
             for (const wchar_t* name : {L"A", L"B", L"C"})
                 m.failing_writes.insert(key_of(name) + L"\\Start");
         },
         3,
         ChangeStatus::failed,
         {3, 3, 3},
         L"error Start types changed: 0 of 3 changed; failed: A (Access is denied.), B (Access is "
         L"denied.), C (Access is denied.)"},
        {"another computer stops answering after the first write of three",
         [](MemoryComputer& m) {
             m.name = L"SERVER01";
             m.writes_before_connection_lost = 1;
         },
         3,
         ChangeStatus::partial,
         {4, 3, 3},
         L"error Start types changed: 1 of 3 changed; failed: B (The connection to SERVER01 was "
         L"lost: The RPC server is unavailable.), C (not written)"},
        {"another computer where this account is no administrator",
         [](MemoryComputer& m) {
             m.name = L"SERVER01";
             m.admin = false;
         },
         1,
         ChangeStatus::refused,
         {3, 3, 3},
         L"error Administrator required: This change requires administrator rights on SERVER01. "
         L"Run this program as an account that is an administrator there."},
        {"read back differs",
         [](MemoryComputer& m) { m.misreported_writes.insert(key_of(L"A") + L"\\Start"); },
         1,
         ChangeStatus::failed,
         {3, 3, 3},
         L"error Write failed: " + key_of(L"A") + L"\\Start holds 3 after the write, not 4."},
        {"guard cannot read",
         [](MemoryComputer& m) { m.guard_fails = true; },
         3,
         ChangeStatus::done,
         {4, 4, 4},
         L"info Start types changed: 3 of 3 changed."},
        {"state query fails",
         [](MemoryComputer& m) { m.states_fail = true; },
         3,
         ChangeStatus::done,
         {4, 4, 4},
         L"info Start types changed: 3 of 3 changed."},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        MemoryComputer machine;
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
        // The backups of a command that wrote nothing are removed, and only then.
        std::vector<std::wstring> backed_up;
        std::vector<std::wstring> discarded;
        for (const std::wstring& entry : machine.journal) {
            if (entry.rfind(L"backup ", 0) == 0)
                backed_up.push_back(entry.substr(7) + L".reg");
            if (entry.rfind(L"discard ", 0) == 0)
                discarded.push_back(entry.substr(8));
        }
        if (machine.writes().empty())
            EXPECT_EQ(discarded, backed_up);
        else
            EXPECT_TRUE(discarded.empty());
        EXPECT_EQ(outcome.backup_files.size(), backed_up.size() - discarded.size());
    }
}

// On another computer every question names it first; the questions are
// otherwise those of this computer, word for word.
TEST_F(ChangeRunnerTest, QuestionsOnAnotherComputerNameIt) {
    auto questions_of = [](std::optional<std::wstring> name) {
        MemoryComputer machine;
        machine.name = std::move(name);
        for (const wchar_t* service : {L"A", L"B"}) {
            machine.set_dword(key_of(service), L"Start", 3);
            machine.states[service] = ServiceState::running;
        }
        machine.warnings[L"A"] = {L"Windows needs it"};
        ScriptedFrontEnd person;
        person.answers = {true, true, false};
        ChangeRunner runner(machine, person);
        // Put back from a file: the stop is its own question after the write.
        ChangePlan plan = set_start_plan({L"A", L"B"}, WholeNumber::from_unsigned(4));
        plan.kind = ChangeKind::put_back;
        runner.run(plan);
        return person.questions;
    };
    const std::vector<Question> here = questions_of(std::nullopt);
    const std::vector<Question> there = questions_of(L"SERVER01");
    ASSERT_EQ(here.size(), 3u); // the warning, the confirmation, the stop
    ASSERT_EQ(there.size(), here.size());
    for (size_t index = 0; index < here.size(); ++index) {
        EXPECT_EQ(there[index].title, here[index].title);
        EXPECT_EQ(there[index].text, L"On SERVER01:\n\n" + here[index].text);
    }
}

// Another program changes a value while the backups are made: the person is
// asked again, naming it; No leaves that key alone (and, for one value, writes
// nothing at all), Yes writes as confirmed.
TEST_F(ChangeRunnerTest, AValueChangedAfterTheConfirmationIsAskedAboutAgain) {
    struct Case {
        const char* what;
        std::vector<std::wstring> services;
        bool write_anyway;
        ChangeStatus status;
        std::vector<std::uint32_t> starts_after;
        std::wstring last_box;
    };
    const std::vector<Case> cases = {
        {"batch, No",
         {L"A", L"B", L"C"},
         false,
         ChangeStatus::partial,
         {4, 2, 4},
         L"error Start types changed: 2 of 3 changed; failed: B (changed since the confirmation; "
         L"left "
         L"as it is)"},
        {"batch, Yes",
         {L"A", L"B", L"C"},
         true,
         ChangeStatus::done,
         {4, 4, 4},
         L"info Start types changed: 3 of 3 changed."},
        {"one service, No", {L"B"}, false, ChangeStatus::declined, {3, 2, 3}, L""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        MemoryComputer machine;
        ScriptedFrontEnd person;
        for (const wchar_t* name : {L"A", L"B", L"C"})
            machine.set_dword(key_of(name), L"Start", 3);
        machine.after_backups = [](MemoryComputer& m) { m.set_dword(key_of(L"B"), L"Start", 2); };
        person.answers = {true, test.write_anyway};
        ChangeRunner runner(machine, person);
        const ChangeOutcome outcome =
            runner.run(set_start_plan(test.services, WholeNumber::from_unsigned(4)));
        EXPECT_EQ(outcome.status, test.status);
        ASSERT_EQ(person.questions.size(), 2u);
        EXPECT_EQ(person.questions[1].kind, QuestionKind::changed_since_confirmation);
        EXPECT_EQ(person.questions[1].text,
                  L"This value changed after you confirmed:\n\n" + key_of(L"B") +
                      L"\\Start: 3 (Manual) when you confirmed, now 2 (Automatic)\n\nWrite it as "
                      L"confirmed all the same? No leaves it as it is now.");
        for (size_t index = 0; index < 3; ++index)
            EXPECT_EQ(machine.value(key_of(std::wstring(1, L'A' + static_cast<wchar_t>(index))),
                                    L"Start"),
                      dword_value(test.starts_after[index]))
                << index;
        std::vector<std::wstring> boxes = person.events_starting(L"error");
        for (const std::wstring& info : person.events_starting(L"info"))
            boxes.push_back(info);
        EXPECT_EQ(boxes, test.last_box.empty() ? std::vector<std::wstring>{}
                                               : std::vector<std::wstring>{test.last_box});
        if (test.status == ChangeStatus::declined) {
            EXPECT_TRUE(machine.writes().empty());
            // A single key's backup stays, as its "Backup exported" line told.
            EXPECT_EQ(outcome.backup_files.size(), 1u);
        }
    }
}

// A start-type command, from any front end, leaves alone what is already
// set: no question, no backup, no write for those services.
TEST_F(ChangeRunnerTest, ServicesAlreadySetAreLeftOut) {
    add_service(L"Off", 4);
    add_service(L"On", 3);
    add_service(L"Late", 2);
    machine_.set_dword(key_of(L"Late"), L"DelayedAutostart", 1);

    ChangeOutcome outcome =
        run(set_start_plan({L"Off", L"On"}, WholeNumber::from_unsigned(4)), {true});
    EXPECT_EQ(outcome.status, ChangeStatus::done);
    EXPECT_EQ(outcome.already_set, std::vector<std::wstring>{L"Off"});
    EXPECT_TRUE(contains(person_.logs, L"Off is already Disabled."));
    EXPECT_EQ(machine_.backups(), std::vector<std::wstring>{L"backup " + key_of(L"On")});
    EXPECT_EQ(machine_.writes(), std::vector<std::wstring>{L"write " + key_of(L"On") + L"\\Start"});
    EXPECT_EQ(start(L"On"), 4u);

    machine_.journal.clear();
    person_.logs.clear();
    outcome =
        run(set_start_plan({L"Off", L"On", L"Late"}, WholeNumber::from_unsigned(2), 1), {true});
    EXPECT_EQ(outcome.already_set, std::vector<std::wstring>{L"Late"});
    EXPECT_TRUE(contains(person_.logs, L"Late is already Automatic (Delayed Start)."));
    EXPECT_EQ(start(L"Off"), 2u);

    machine_.journal.clear();
    outcome = run(set_start_plan({L"Off", L"Late"}, WholeNumber::from_unsigned(2), 1), {true});
    EXPECT_EQ(outcome.status, ChangeStatus::nothing_to_do);
    EXPECT_TRUE(person_.questions.empty());
    EXPECT_TRUE(machine_.journal.empty()) << "saved, backed up or wrote what was already set";

    // The registry holds Disabled, but Windows still uses Manual (a change
    // that waits for a restart): the command is still to be made.
    add_service(L"Waiting", 4);
    machine_.manager[L"Waiting"] = ManagerStartType{3, std::nullopt};
    machine_.journal.clear();
    outcome = run(set_start_plan({L"Waiting"}, WholeNumber::from_unsigned(4)), {true});
    EXPECT_TRUE(outcome.already_set.empty());
    EXPECT_EQ(outcome.status, ChangeStatus::done);
    EXPECT_EQ(machine_.manager[L"Waiting"].start, 4u);

    // A number typed in the value editor is written as typed, already held or not.
    machine_.journal.clear();
    outcome = run(apply_dword_plan(TypedDword{
                      ValueTarget{key_of(L"Off"), L"Start", PathEnds::exact}, L"2", true}),
                  {true});
    EXPECT_EQ(outcome.status, ChangeStatus::done);
    EXPECT_TRUE(outcome.already_set.empty());
    EXPECT_FALSE(machine_.writes().empty());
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
    outcome =
        run(set_start_plan({L"Plain", L"Bad\rKey"}, WholeNumber::from_unsigned(4)), {true, true});
    EXPECT_EQ(outcome.status, ChangeStatus::done);
    EXPECT_EQ(start(L"Bad\rKey"), 4u);
}

// The refusal ends with how this front end writes without a backup: the
// window's check box unless the settings name another way (a console option).
TEST_F(ChangeRunnerTest, LineBreakRefusalNamesTheFrontEndsWayToWriteWithoutABackup) {
    add_service(L"Bad\rKey", 3);
    const ChangePlan plan = set_start_plan({L"Bad\rKey"}, WholeNumber::from_unsigned(4));
    for (const std::wstring& hint :
         {std::wstring(), std::wstring(L"Add --no-backup to write without a backup.")}) {
        runner_.settings().without_backup_hint = hint;
        ASSERT_EQ(run(plan, {true, true}).status, ChangeStatus::failed);
        const std::vector<std::wstring> errors = person_.events_starting(L"error");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors[0].ends_with(hint.empty() ? std::wstring(UNTICK_BACKUP_HINT) : hint))
            << errors[0];
        EXPECT_EQ(errors[0].find(L"Untick") == std::wstring::npos, !hint.empty()) << errors[0];
    }
    EXPECT_TRUE(machine_.journal.empty());
}

TEST_F(ChangeRunnerTest, UndoPutsBackEveryServiceOfTheLastBatch) {
    add_service(L"A", 2);
    add_service(L"B", 3);
    machine_.set_dword(key_of(L"B"), L"DelayedAutostart", 0);
    add_service(L"C", 4);
    ASSERT_EQ(
        run(set_start_plan({L"A", L"B", L"C"}, WholeNumber::from_unsigned(4), 1), {true}).status,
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
    ASSERT_EQ(
        run(apply_dword_plan(TypedDword{{key, L"Other", PathEnds::trimmed}, L"7", false}), {true})
            .status,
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
              std::vector<std::wstring>{L"info Restored: The key " + key +
                                        L" was restored from:\nprobe.reg"});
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
              std::vector<std::wstring>{
                  L"error Restore incomplete: The import ran, but these values of " + key +
                  L" do not hold the file's data:\n\nA"});
}

// Answers as the console's flags do: the confirmation yes (--yes), every
// warning as --force says, no stop.
class FlagsFrontEnd : public ScriptedFrontEnd {
  public:
    explicit FlagsFrontEnd(bool force) : force_(force) {}
    bool ask(QuestionKind kind, std::wstring_view title, std::wstring_view text) override {
        ScriptedFrontEnd::ask(kind, title, text);
        switch (kind) {
        case QuestionKind::driver_only:
        case QuestionKind::target_warning:
        case QuestionKind::service_warning:
            return force_;
        case QuestionKind::confirmation:
            return true;
        default:
            return false;
        }
    }

  private:
    bool force_;
};

// What-if makes every check of the run and ends as the run ends, asking the
// same warnings; it asks no confirmation and backs up, saves and writes nothing.
TEST(ChangeRunnerWhatIf, EndsAsTheRunWouldAndWritesNothing) {
    const std::wstring other_key = L"HKEY_CURRENT_USER\\Software\\Probe";
    struct Case {
        const char* what;
        std::function<void(MemoryComputer&)> setup;
        ChangePlan plan;
        bool force;
        bool backup;
        ChangeStatus status;
    };
    auto no_fault = [](MemoryComputer&) {};
    auto other_value =
        apply_dword_plan(TypedDword{{other_key, L"Level", PathEnds::exact}, L"5", false});
    const std::vector<Case> cases = {
        {"plain", no_fault, set_start_plan({L"Svc"}, WholeNumber::from_unsigned(4)), false, true,
         ChangeStatus::done},
        {"not administrator", [](MemoryComputer& m) { m.admin = false; },
         set_start_plan({L"Svc"}, WholeNumber::from_unsigned(4)), true, true,
         ChangeStatus::refused},
        {"dependents warning without --force",
         [](MemoryComputer& m) { m.warnings[L"Svc"] = {L"Other services depend on it: Dep."}; },
         set_start_plan({L"Svc"}, WholeNumber::from_unsigned(4)), false, true,
         ChangeStatus::declined},
        {"dependents warning with --force",
         [](MemoryComputer& m) { m.warnings[L"Svc"] = {L"Other services depend on it: Dep."}; },
         set_start_plan({L"Svc"}, WholeNumber::from_unsigned(4)), true, true, ChangeStatus::done},
        {"boot without --force", no_fault, set_start_plan({L"Svc"}, WholeNumber::from_unsigned(0)),
         false, true, ChangeStatus::declined},
        {"a key that does not exist", no_fault,
         apply_dword_plan(
             TypedDword{{key_of(L"Missing"), L"Start", PathEnds::trimmed}, L"5", true}),
         true, true, ChangeStatus::failed},
        {"a key that does not exist, no backup", no_fault,
         apply_dword_plan(
             TypedDword{{key_of(L"Missing"), L"Start", PathEnds::trimmed}, L"5", true}),
         true, false, ChangeStatus::failed},
        {"no backup possible in the folder",
         [](MemoryComputer& m) { m.folder_refusal = L"T:\\ is a file."; },
         set_start_plan({L"Svc"}, WholeNumber::from_unsigned(4)), false, true,
         ChangeStatus::failed},
        // The untouched start types are saved into the folder even without backups.
        {"no folder for the untouched start types",
         [](MemoryComputer& m) { m.folder_refusal = L"T:\\ is a file."; },
         set_start_plan({L"Svc"}, WholeNumber::from_unsigned(4)), false, false,
         ChangeStatus::failed},
        {"no folder needed", [](MemoryComputer& m) { m.folder_refusal = L"T:\\ is a file."; },
         other_value, false, false, ChangeStatus::done},
        {"a line break in the key",
         [](MemoryComputer& m) { m.set_dword(key_of(L"Bad\rKey"), L"Start", 3); },
         set_start_plan({L"Bad\rKey"}, WholeNumber::from_unsigned(4)), true, true,
         ChangeStatus::failed},
        {"a number no DWORD holds", no_fault,
         apply_dword_plan(
             TypedDword{{key_of(L"Svc"), L"Start", PathEnds::exact}, L"4294967296", true}),
         true, true, ChangeStatus::failed},
    };
    auto asked_warnings = [](const ScriptedFrontEnd& person) {
        std::vector<std::wstring> titles;
        for (const Question& question : person.questions)
            if (question.kind != QuestionKind::confirmation &&
                question.kind != QuestionKind::stop_services)
                titles.push_back(question.title);
        return titles;
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        auto machine_for_case = [&] {
            auto machine = std::make_unique<MemoryComputer>();
            machine->set_dword(key_of(L"Svc"), L"Start", 3);
            machine->set_dword(other_key, L"Level", 1);
            item.setup(*machine);
            return machine;
        };
        RunnerSettings settings;
        settings.backup = item.backup;

        auto real_machine = machine_for_case();
        FlagsFrontEnd real_person(item.force);
        const ChangeOutcome run = ChangeRunner(*real_machine, real_person, settings).run(item.plan);
        ASSERT_EQ(run.status, item.status) << "the run itself";

        settings.what_if = true;
        auto machine = machine_for_case();
        FlagsFrontEnd person(item.force);
        ChangeRunner runner(*machine, person, settings);
        const ChangeOutcome what_if = runner.run(item.plan);
        EXPECT_EQ(what_if.status, run.status);
        EXPECT_EQ(asked_warnings(person), asked_warnings(real_person)) << "each warning is told";
        for (const Question& question : person.questions)
            EXPECT_NE(question.kind, QuestionKind::confirmation);
        EXPECT_TRUE(machine->journal.empty()) << "backed up, saved or wrote";
        EXPECT_FALSE(runner.can_undo());
        EXPECT_EQ(person.events_starting(L"error").size(),
                  real_person.events_starting(L"error").size());
        EXPECT_EQ(contains(person.logs, L"Would set "), run.status == ChangeStatus::done);
    }
}

TEST_F(ChangeRunnerTest, WhatIfSaysWhatWouldBeWritten) {
    add_service(L"Svc", 3);
    runner_.settings().what_if = true;
    ChangeOutcome outcome = run(set_start_plan({L"Svc"}, WholeNumber::from_unsigned(4)), {});
    EXPECT_EQ(outcome.status, ChangeStatus::done);
    EXPECT_TRUE(person_.questions.empty());
    EXPECT_TRUE(machine_.journal.empty());
    EXPECT_EQ(person_.logs, std::vector<std::wstring>{L"Would set " + key_of(L"Svc") +
                                                      L"\\Start: 3 -> 4 (Disabled)"});
    EXPECT_FALSE(runner_.can_undo());

    // A key that cannot be opened is named, as the write would find it.
    outcome = run(apply(L"Missing", L"5"), {});
    EXPECT_EQ(outcome.status, ChangeStatus::failed);
    EXPECT_EQ(person_.events_starting(L"error"),
              std::vector<std::wstring>{L"error Write failed: The key " + key_of(L"Missing") +
                                        L" cannot be opened: The system cannot find the file "
                                        L"specified.\n\nNothing was written."});
}

TEST_F(ChangeRunnerTest, RunningServicesAreOfferedAStopAndALeftWaitShowsNoBox) {
    for (const wchar_t* name : {L"A", L"B"}) {
        add_service(name, 3);
        machine_.states[name] = ServiceState::running;
    }
    // Start types put back from a file: the stop is offered after the write.
    // (The table's Set start type offers it in its confirmation instead.)
    ChangePlan put_back = set_start_plan({L"A", L"B"}, WholeNumber::from_unsigned(4));
    put_back.kind = ChangeKind::put_back;
    run(put_back, {true, true});
    ASSERT_EQ(person_.titles_asked(),
              (std::vector<std::wstring>{L"Confirm registry write", L"Stop service"}));
    EXPECT_EQ(person_.questions[1].text,
              L"These services are running: A and B. Disabled applies from their next start.\n\n"
              L"Stop them now?");
    EXPECT_TRUE(contains(person_.logs, L"Waiting for A to stop: 5 s of 30 s."));
    EXPECT_TRUE(contains(person_.logs, L"Waiting for A to stop: 10 s of 30 s."));
    EXPECT_EQ(person_.events.back(), L"finished");
    EXPECT_EQ(person_.events[person_.events.size() - 2],
              L"info Service stopped: A stopped.\nB stopped.");

    // Leaving the wait (the window closes): logged, no box for nobody.
    std::stop_source closing;
    closing.request_stop();
    runner_.settings().leave_waits = closing.get_token();
    for (const wchar_t* name : {L"A", L"B"})
        machine_.states[name] = ServiceState::running;
    put_back = set_start_plan({L"A"}, WholeNumber::from_unsigned(4));
    put_back.kind = ChangeKind::put_back;
    run(put_back, {true, true, true});
    EXPECT_TRUE(person_.events_starting(L"info Service").empty());
    EXPECT_TRUE(person_.events_starting(L"error Service").empty());
}

} // namespace
