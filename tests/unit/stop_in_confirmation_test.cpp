// The table's Set start type on running services: one confirmation whose
// check box stops them, then one summary; no separate stop question.
#include "core/change_runner.h"
#include "core/change_texts.h"
#include "core/start_type_choice.h"

#include "memory_computer.h"

#include <gtest/gtest.h>

namespace {

const std::wstring SERVICES = L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\";
const std::wstring UPDATED = L"info Registry updated: " + std::wstring(REGISTRY_UPDATED_TEXT);

struct Case {
    const char* what;
    std::vector<std::wstring> services;
    std::uint32_t start;             // written
    bool running;                    // every service runs before the write
    bool ticked;                     // the check box's answer, when there is one
    std::wstring check;              // the check box's words; empty: a plain confirmation
    std::vector<std::wstring> boxes; // every info and error told, in order
    bool stopped;                    // the services are stopped afterwards
};

TEST(StopInConfirmationTest, TheConfirmationOffersTheStopAndOneSummaryEnds) {
    const std::vector<Case> cases = {
        {"disabled, ticked",
         {L"A"},
         4,
         true,
         true,
         L"Stop A now (it is running)",
         {UPDATED + L"\n\nA stopped."},
         true},
        {"disabled, not ticked",
         {L"A"},
         4,
         true,
         false,
         L"Stop A now (it is running)",
         {UPDATED},
         false},
        {"manual, ticked",
         {L"A"},
         3,
         true,
         true,
         L"Stop A now (it is running)",
         {UPDATED + L"\n\nA stopped."},
         true},
        {"several, ticked",
         {L"A", L"B"},
         4,
         true,
         true,
         L"Stop the 2 running services now",
         {L"info Start types changed: 2 of 2 changed.\n\nA stopped.\nB stopped."},
         true},
        {"not running", {L"A"}, 4, false, true, L"", {UPDATED}, false},
        {"automatic", {L"A"}, 2, true, true, L"", {UPDATED}, false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        MemoryComputer machine;
        for (const std::wstring& service : item.services) {
            machine.set_dword(SERVICES + service, L"Start", item.start == 3 ? 2 : 3);
            machine.states[service] = item.running ? ServiceState::running : ServiceState::stopped;
        }
        ScriptedFrontEnd person;
        person.answers = {true};
        person.checks = {item.ticked};
        ChangeRunner runner(machine, person);
        const ChangeOutcome outcome =
            runner.run(set_start_plan(item.services, WholeNumber::from_unsigned(item.start)));
        EXPECT_EQ(outcome.status, ChangeStatus::done);
        ASSERT_EQ(person.questions.size(), 1u) << "one question, the stop in it";
        EXPECT_EQ(person.questions[0].kind, item.check.empty()
                                                ? QuestionKind::confirmation
                                                : QuestionKind::confirmation_with_stop);
        EXPECT_EQ(person.check_texts, item.check.empty() ? std::vector<std::wstring>{}
                                                         : std::vector<std::wstring>{item.check});
        std::vector<std::wstring> boxes = person.events_starting(L"info ");
        for (const std::wstring& error : person.events_starting(L"error "))
            boxes.push_back(error);
        EXPECT_EQ(boxes, item.boxes);
        for (const std::wstring& service : item.services)
            EXPECT_EQ(machine.states[service] == ServiceState::stopped,
                      item.stopped || !item.running)
                << testing::PrintToString(service);
    }
}

// One row of the table (written as its one Start value): the same question.
TEST(StopInConfirmationTest, OneRowOfTheTableIsAskedTheSame) {
    MemoryComputer machine;
    machine.set_dword(SERVICES + L"A", L"Start", 3);
    machine.states[L"A"] = ServiceState::running;
    ScriptedFrontEnd person;
    person.answers = {true};
    person.checks = {true};
    ChangeRunner runner(machine, person);
    runner.run(table_start_type_plan({{L"A", std::nullopt}}, StartChoice::disabled));
    ASSERT_EQ(person.questions.size(), 1u);
    EXPECT_EQ(person.questions[0].text,
              L"This will set:\n\n" + SERVICES +
                  L"A\\Start\n\nA: 3 - Manual -> 4 - Disabled\n\nContinue?");
    EXPECT_EQ(person.check_texts, std::vector<std::wstring>{L"Stop A now (it is running)"});
    EXPECT_EQ(person.events_starting(L"info "),
              std::vector<std::wstring>{UPDATED + L"\n\nA stopped."});
    EXPECT_EQ(machine.states[L"A"], ServiceState::stopped);
}

// A No ends it all, whatever the check box says.
TEST(StopInConfirmationTest, NoLeavesTheServiceRunningAndUnwritten) {
    MemoryComputer machine;
    machine.set_dword(SERVICES + L"A", L"Start", 3);
    machine.states[L"A"] = ServiceState::running;
    ScriptedFrontEnd person;
    person.answers = {false};
    person.checks = {true};
    ChangeRunner runner(machine, person);
    EXPECT_EQ(runner.run(set_start_plan({L"A"}, WholeNumber::from_unsigned(4))).status,
              ChangeStatus::declined);
    EXPECT_TRUE(machine.journal.empty());
    EXPECT_EQ(machine.states[L"A"], ServiceState::running);
}

// The single service's confirmation names its current and new start type.
TEST(StopInConfirmationTest, OneServiceConfirmationShowsItsCurrentAndNewType) {
    MemoryComputer machine;
    machine.set_dword(SERVICES + L"Spooler", L"Start", 2);
    ScriptedFrontEnd person;
    ChangeRunner runner(machine, person);
    runner.run(set_start_plan({L"Spooler"}, WholeNumber::from_unsigned(4)));
    ASSERT_EQ(person.questions.size(), 1u);
    EXPECT_EQ(person.questions[0].text, L"This will set:\n\n" + SERVICES +
                                            L"Spooler\\Start\n\nSpooler: 2 - Automatic -> 4 - "
                                            L"Disabled\n\nContinue?");
}

} // namespace
