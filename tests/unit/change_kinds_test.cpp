// Each kind of change as its row in the kind table makes the runner treat
// it: the question asked, the keys backed up (each once), the last box, and
// the title a failure is told under. Driven end to end through the runner,
// so that a row naming the wrong keys or the wrong box shows here.
#include "core/change_runner.h"
#include "memory_computer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const std::wstring SERVICES = L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\";
const std::wstring PROBE = L"HKEY_CURRENT_USER\\Software\\Probe";

std::wstring key_of(const std::wstring& service) {
    return SERVICES + service;
}

ValueTarget value_of(const std::wstring& key, const std::wstring& name) {
    return {key, name, PathEnds::exact};
}

ChangePlan restore_of(const std::wstring& key, bool creates_key) {
    ChangePlan restore;
    restore.kind = ChangeKind::restore;
    restore.restored_key = key;
    restore.source_file = L"probe.reg";
    restore.restore_preview = L"preview";
    restore.restore_creates_key = creates_key;
    restore.changes = {{value_of(key, L"X"), dword_value(2), {}, {}},
                       {value_of(key, L"Y"), dword_value(3), {}, {}},
                       {value_of(key, L"Z"), std::nullopt, {}, {}}};
    return restore;
}

struct KindCase {
    const char* what;
    // Runs what the command needs before it (an undo needs a command to
    // undo) and gives the command.
    std::function<ChangePlan(ChangeRunner&)> command;
    std::wstring question;             // the title of the first question
    std::vector<std::wstring> backups; // the keys backed up, in order
    std::wstring last_box;             // the first words of the last box; empty: none
    std::wstring failure_title;        // of the box when the first backup fails
};

std::vector<KindCase> kind_cases() {
    const WholeNumber disabled = WholeNumber::from_unsigned(4);
    return {
        {"the value editor's DWORD",
         [](ChangeRunner&) {
             return apply_dword_plan(TypedDword{value_of(key_of(L"A"), L"Start"), L"4", true});
         },
         L"Confirm registry write",
         {L"backup " + key_of(L"A")},
         L"info Registry updated: ",
         L"error Write failed: "},
        {"start types with the delayed flag: two values of each key",
         [](ChangeRunner&) {
             return set_start_plan({L"A", L"B"}, WholeNumber::from_unsigned(2), 1);
         },
         L"Confirm registry write",
         {L"backup " + key_of(L"A"), L"backup " + key_of(L"B")},
         L"info Start types changed: 2 of 2 changed.",
         L"error Write failed: "},
        {"an undo of a start type",
         [disabled](ChangeRunner& runner) {
             runner.run(set_start_plan({L"A"}, disabled));
             return *runner.undo_plan();
         },
         L"Confirm undo",
         {L"backup " + key_of(L"A")},
         L"",
         L"error Undo failed: "},
        {"a restore into a key that exists",
         [](ChangeRunner&) { return restore_of(PROBE, false); },
         L"Restore from backup",
         {L"backup " + PROBE},
         L"info Restored: ",
         L"error Restore failed: "},
        {"a put-back of three values in two keys",
         [](ChangeRunner&) {
             ChangePlan put_back;
             put_back.kind = ChangeKind::put_back;
             put_back.changes = {{value_of(key_of(L"A"), L"Start"), dword_value(2), {}, {}},
                                 {value_of(key_of(L"A"), L"DelayedAutostart"), dword_value(1),
                                  {}, {}},
                                 {value_of(key_of(L"B"), L"Start"), dword_value(2), {}, {}}};
             return put_back;
         },
         L"Confirm registry write",
         {L"backup " + key_of(L"A"), L"backup " + key_of(L"B")},
         L"info Start types changed: 3 of 3 changed.",
         L"error Write failed: "},
    };
}

// A machine with services A and B (Manual) and the probe key, and a person
// who says Yes to every question.
struct Scene {
    MemoryComputer machine;
    ScriptedFrontEnd person;
    ChangeRunner runner{machine, person};

    Scene() {
        for (const wchar_t* service : {L"A", L"B"})
            machine.set_dword(key_of(service), L"Start", 3);
        machine.set_dword(PROBE, L"X", 1);
        machine.set_dword(PROBE, L"Z", 1);
        person.answers.assign(8, true);
    }
    // Events of the command alone, not of what ran before it.
    ChangeOutcome run(const ChangePlan& plan) {
        machine.journal.clear();
        person.events.clear();
        person.questions.clear();
        return runner.run(plan);
    }
    std::wstring last_box() const {
        for (auto event = person.events.rbegin(); event != person.events.rend(); ++event)
            if (event->starts_with(L"info ") || event->starts_with(L"error "))
                return *event;
        return L"";
    }
};

TEST(ChangeKindsTest, EachKindAsksBacksUpAndEndsAsItsRowSays) {
    for (const KindCase& test : kind_cases()) {
        SCOPED_TRACE(test.what);
        Scene scene;
        const ChangePlan plan = test.command(scene.runner);
        const ChangeOutcome outcome = scene.run(plan);
        EXPECT_EQ(outcome.status, ChangeStatus::done);
        ASSERT_FALSE(scene.person.questions.empty());
        EXPECT_EQ(scene.person.questions[0].title, test.question);
        EXPECT_EQ(scene.machine.backups(), test.backups);
        if (test.last_box.empty())
            EXPECT_EQ(scene.last_box(), L"");
        else
            EXPECT_TRUE(scene.last_box().starts_with(test.last_box)) << scene.last_box();
    }
}

TEST(ChangeKindsTest, AFailureIsToldUnderItsKindsTitle) {
    for (const KindCase& test : kind_cases()) {
        SCOPED_TRACE(test.what);
        Scene scene;
        const ChangePlan plan = test.command(scene.runner);
        scene.machine.failing_backups.insert(test.backups.front().substr(7)); // after "backup "
        const ChangeOutcome outcome = scene.run(plan);
        EXPECT_EQ(outcome.status, ChangeStatus::failed);
        EXPECT_TRUE(scene.machine.writes().empty());
        EXPECT_TRUE(scene.last_box().starts_with(test.failure_title)) << scene.last_box();
    }
}

// A key the restore creates has nothing to keep: no backup, one import.
TEST(ChangeKindsTest, ARestoreThatCreatesItsKeyBacksUpNothing) {
    Scene scene;
    const std::wstring created = PROBE + L"\\New";
    const ChangeOutcome outcome = scene.run(restore_of(created, true));
    EXPECT_EQ(outcome.status, ChangeStatus::done);
    EXPECT_TRUE(scene.machine.backups().empty());
    EXPECT_EQ(scene.machine.writes(), std::vector<std::wstring>{L"import " + created});
}

} // namespace
