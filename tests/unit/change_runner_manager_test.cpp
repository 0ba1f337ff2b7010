// Start types through the Service Control Manager: what the runner writes
// (the manager or the registry), what it logs as in effect, and what it tells,
// for each way the manager can take a change.
#include "core/change_runner.h"
#include "core/change_texts.h"
#include "memory_computer.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const std::wstring KEY = L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Svc";
const std::wstring UPDATED = L"info Registry updated: " + std::wstring(REGISTRY_UPDATED_TEXT);

struct ManagerCase {
    const char* name;
    std::function<void(MemoryComputer&)> arrange;
    std::uint32_t start;
    std::optional<std::uint32_t> delayed;
    std::vector<std::wstring> writes;    // the machine's journal of changes
    std::uint32_t manager_after;         // what the manager uses afterwards
    std::vector<std::wstring> in_effect; // the log's lines after the read-back
    std::wstring told;                   // the last box
};

void PrintTo(const ManagerCase& test, std::ostream* out) {
    *out << test.name;
}

std::vector<std::wstring> manager_and_registry_writes(const MemoryComputer& machine) {
    std::vector<std::wstring> entries;
    for (const std::wstring& entry : machine.journal)
        if (entry.starts_with(L"write ") || entry.starts_with(L"manager "))
            entries.push_back(entry);
    return entries;
}

// The log lines after the last "Read"/"Set" line: what the runner says holds.
std::vector<std::wstring> lines_after_writes(const std::vector<std::wstring>& logs) {
    std::vector<std::wstring> lines;
    for (const std::wstring& line : logs) {
        if (line.starts_with(L"Set ") || line.starts_with(L"Backup ") ||
            line.starts_with(L"Saved ") || line.find(L"start types") != std::wstring::npos)
            lines.clear();
        else
            lines.push_back(line);
    }
    return lines;
}

std::wstring last_box(const ScriptedFrontEnd& person) {
    for (auto event = person.events.rbegin(); event != person.events.rend(); ++event)
        if (event->starts_with(L"info ") || event->starts_with(L"error "))
            return *event;
    return L"";
}

const std::vector<ManagerCase> CASES = {
    {"manager accepts",
     [](MemoryComputer&) {},
     4,
     std::nullopt,
     {L"manager Svc start 4"},
     4,
     {L"Windows will not start Svc any more."},
     UPDATED},
    {"manager accepts, service running",
     [](MemoryComputer& m) { m.states[L"Svc"] = ServiceState::running; },
     4,
     std::nullopt,
     {L"manager Svc start 4"},
     4,
     {L"Svc keeps running until it is stopped; Windows will not start it again."},
     UPDATED},
    {"manager does not know the key",
     [](MemoryComputer& m) {
         m.manager.clear();
         m.states.clear();
     },
     4,
     std::nullopt,
     {L"write " + KEY + L"\\Start"},
     0,
     {L"Svc: Disabled takes effect when Windows restarts (the Service Control Manager does not "
      L"know this service yet)."},
     UPDATED},
    {"manager refuses",
     [](MemoryComputer& m) {
         m.manager_refuses[L"Svc"] =
             L"the Service Control Manager denied the change: access denied";
     },
     4,
     std::nullopt,
     {L"write " + KEY + L"\\Start"},
     3,
     {L"Svc is stopped; Disabled takes effect when Windows restarts (the Service Control Manager "
      L"denied the change: access denied); until then Windows uses Manual."},
     UPDATED},
    {"read-back disagrees",
     [](MemoryComputer& m) { m.manager_misreports.insert(L"Svc"); },
     4,
     std::nullopt,
     {L"manager Svc start 4"},
     3,
     {L"Write failed: Svc: the Service Control Manager uses Manual after the write, not "
      L"Disabled."},
     L"error Write failed: Svc: the Service Control Manager uses Manual after the write, not "
     L"Disabled."},
    {"delayed flag refused",
     [](MemoryComputer& m) {
         m.manager_refuses_delayed[L"Svc"] =
             L"the Service Control Manager does not take the delayed start here";
     },
     2,
     1u,
     {L"manager Svc start 2", L"write " + KEY + L"\\DelayedAutostart"},
     2,
     {L"Svc is stopped; Windows starts it automatically when Windows starts.",
      L"Svc: Automatic (Delayed Start) takes effect when Windows restarts (the Service Control "
      L"Manager does not take the delayed start here)."},
     L"info Start types changed: 1 of 1 changed."},
    {"delayed flag accepted",
     [](MemoryComputer&) {},
     2,
     1u,
     {L"manager Svc start 2", L"manager Svc delayed 1"},
     2,
     {L"Svc is stopped; Windows starts it automatically shortly after Windows starts."},
     L"info Start types changed: 1 of 1 changed."},
    {"no start type the manager takes",
     [](MemoryComputer&) {},
     7,
     std::nullopt,
     {L"write " + KEY + L"\\Start"},
     3,
     {L"Svc is stopped; Windows reads the Start value 7 when it restarts (it is no start type "
      L"the Service Control Manager takes); until then Windows uses Manual."},
     UPDATED},
};

class ManagerTableTest : public ::testing::TestWithParam<ManagerCase> {};

TEST_P(ManagerTableTest, WritesLogsAndTellsWhatHoldsNow) {
    const ManagerCase& test = GetParam();
    MemoryComputer machine;
    machine.set_dword(KEY, L"Start", 3);
    machine.manager[L"Svc"] = ManagerStartType{3, false};
    machine.states[L"Svc"] = ServiceState::stopped;
    test.arrange(machine);
    ScriptedFrontEnd person;
    person.answers = {true}; // the confirmation; a stop offer is declined
    ChangeRunner runner(machine, person);
    runner.run(set_start_plan({L"Svc"}, WholeNumber::from_unsigned(test.start), test.delayed));

    EXPECT_EQ(manager_and_registry_writes(machine), test.writes);
    EXPECT_EQ(machine.value(KEY, L"Start"), dword_value(test.start)) << "the registry holds it";
    if (machine.manager.contains(L"Svc"))
        EXPECT_EQ(machine.manager[L"Svc"].start, test.manager_after);
    EXPECT_EQ(lines_after_writes(person.logs), test.in_effect);
    EXPECT_EQ(last_box(person), test.told);
}

INSTANTIATE_TEST_SUITE_P(Cases, ManagerTableTest, ::testing::ValuesIn(CASES), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

// Undo, restore and the value editor reach the manager as a start-type
// command does: what they put back acts at once.
TEST(ManagerPaths, UndoRestoreAndTheValueEditorGoThroughTheManager) {
    MemoryComputer machine;
    machine.set_dword(KEY, L"Start", 3);
    machine.manager[L"Svc"] = ManagerStartType{3, false};
    ScriptedFrontEnd person;
    person.answers = {true, true, true, true, true, true};
    ChangeRunner runner(machine, person);

    runner.run(
        apply_dword_plan(TypedDword{ValueTarget{KEY, L"Start", PathEnds::exact}, L"4", true}));
    EXPECT_EQ(machine.manager[L"Svc"].start, 4u);
    ASSERT_TRUE(runner.undo_plan());
    machine.journal.clear();
    runner.run(*runner.undo_plan());
    EXPECT_EQ(manager_and_registry_writes(machine),
              std::vector<std::wstring>{L"manager Svc start 3"});
    EXPECT_EQ(machine.manager[L"Svc"].start, 3u);

    // A restore imports the key, then gives its start type to the manager.
    ChangePlan restore;
    restore.kind = ChangeKind::restore;
    restore.restored_key = KEY;
    restore.source_file = L"Svc.reg";
    restore.restore_preview = L"Restore?";
    restore.changes.push_back(
        {ValueTarget{KEY, L"Start", PathEnds::exact}, dword_value(4), {}, {}});
    machine.journal.clear();
    runner.run(restore);
    EXPECT_EQ(machine.journal,
              (std::vector<std::wstring>{L"save untouched", L"backup " + KEY, L"import " + KEY,
                                         L"manager Svc start 4"}));
    EXPECT_EQ(machine.manager[L"Svc"].start, 4u);
    EXPECT_EQ(person.events_starting(L"info Restored").size(), 1u);
}

// Manual leaves a trigger-start service to its triggers: the confirmation
// says so, once for all such services; Disabled, which stops them, says nothing.
TEST(ManagerPaths, ManualOnATriggerStartServiceNamesItsTriggers) {
    MemoryComputer machine;
    const std::wstring other = L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Other";
    machine.set_dword(KEY, L"Start", 2);
    machine.set_dword(other, L"Start", 2);
    machine.triggered = {L"Svc"};
    const std::wstring line =
        L"\n\nTriggers still start Svc when their events occur; only Disabled stops that.";
    struct Case {
        std::vector<std::wstring> services;
        std::uint32_t start;
        bool named;
    };
    const Case cases[] = {
        {{L"Svc"}, 3, true},
        {{L"Svc", L"Other"}, 3, true},
        {{L"Other"}, 3, false},
        {{L"Svc"}, 4, false},
    };
    for (const Case& test : cases) {
        ScriptedFrontEnd person; // declines: nothing is written
        ChangeRunner runner(machine, person);
        runner.run(set_start_plan(test.services, WholeNumber::from_unsigned(test.start)));
        ASSERT_EQ(person.questions.size(), 1u);
        const std::wstring& text = person.questions[0].text;
        EXPECT_EQ(text.find(line) != std::wstring::npos, test.named) << text;
        EXPECT_TRUE(text.ends_with(L"\n\nContinue?")) << text;
    }
}

} // namespace
