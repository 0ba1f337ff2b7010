// The Service Control Manager's refusals told case by case: what is written
// (the registry's bytes), what the log says holds, and which boxes follow;
// a refused per-user instance is left alone and its template offered.
#include "core/change_runner.h"
#include "core/change_texts.h"
#include "core/connection_texts.h"
#include "core/manager_refusal.h"
#include "memory_computer.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const std::wstring SERVICES = L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\";
const std::wstring KEY = SERVICES + L"Svc";
const std::wstring UPDATED = L"info Registry updated: " + std::wstring(REGISTRY_UPDATED_TEXT);

std::vector<std::wstring> changes_made(const MemoryComputer& machine) {
    std::vector<std::wstring> entries;
    for (const std::wstring& entry : machine.journal)
        if (entry.starts_with(L"write ") || entry.starts_with(L"manager ") ||
            entry.starts_with(L"delete "))
            entries.push_back(entry);
    return entries;
}

std::wstring last_box(const ScriptedFrontEnd& person) {
    for (auto event = person.events.rbegin(); event != person.events.rend(); ++event)
        if (event->starts_with(L"info ") || event->starts_with(L"error "))
            return *event;
    return L"";
}

// The log's last line: what the runner says holds after the write.
std::wstring last_log(const ScriptedFrontEnd& person) {
    return person.logs.empty() ? L"" : person.logs.back();
}

struct RefusalCaseRow {
    const char* name;
    std::function<void(MemoryComputer&)> arrange;
    std::uint32_t type; // the service's Type
    std::uint32_t start;
    std::vector<bool> answers;
    std::vector<std::wstring> changes; // the machine's journal of changes
    std::uint32_t start_after;         // the registry's Start afterwards
    std::wstring logged;               // the log's last line
    std::wstring told;                 // the last box
};

void PrintTo(const RefusalCaseRow& row, std::ostream* out) {
    *out << row.name;
}

const std::vector<RefusalCaseRow> ROWS = {
    {"boot on a service that is not a driver",
     [](MemoryComputer& m) { m.manager_takes_boot_only_for_drivers = true; },
     0x10,
     0,
     {true, true}, // the driver-only warning, the confirmation
     {L"write " + KEY + L"\\Start"},
     0,
     L"Svc is stopped; the Service Control Manager refused Boot (it takes Boot and System only "
     L"for drivers), so only the registry holds it; what Windows does with it at its next start "
     L"is not documented; until then Windows uses Manual.",
     UPDATED},
    {"system on a service that is not a driver",
     [](MemoryComputer& m) { m.manager_takes_boot_only_for_drivers = true; },
     0x20,
     1,
     {true, true},
     {L"write " + KEY + L"\\Start"},
     1,
     L"Svc is stopped; the Service Control Manager refused System (it takes Boot and System "
     L"only for drivers), so only the registry holds it; what Windows does with it at its next "
     L"start is not documented; until then Windows uses Manual.",
     UPDATED},
    {"boot on a driver",
     [](MemoryComputer& m) { m.manager_takes_boot_only_for_drivers = true; },
     0x1,
     0,
     {true, true},
     {L"manager Svc start 0"},
     0,
     L"Svc is stopped; Windows loads it when Windows starts (Boot).",
     UPDATED},
    {"access denied, the key lets the write through",
     [](MemoryComputer& m) { m.manager_errors[L"Svc"] = manager_error::access_denied; },
     0x10,
     4,
     {true},
     {L"write " + KEY + L"\\Start"},
     4,
     L"Svc is stopped; the Service Control Manager refused the change (access denied), but the "
     L"key's own permissions let the registry write through: Disabled takes effect at Windows' "
     L"next start; until then Windows uses Manual.",
     UPDATED},
    {"access denied, the key refuses too",
     [](MemoryComputer& m) {
         m.manager_errors[L"Svc"] = manager_error::access_denied;
         m.failing_writes.insert(KEY + L"\\Start");
     },
     0x10,
     4,
     {true},
     {},
     3,
     L"Write failed: Access is denied.",
     L"error Write failed: Access is denied."},
    {"another refusal",
     [](MemoryComputer& m) { m.manager_errors[L"Svc"] = 1072; },
     0x10,
     4,
     {true},
     {L"write " + KEY + L"\\Start"},
     4,
     L"Svc is stopped; Disabled takes effect when Windows restarts (the Service Control Manager "
     L"refused it: Error 1072); until then Windows uses Manual.",
     UPDATED},
};

class RefusalTableTest : public ::testing::TestWithParam<RefusalCaseRow> {};

TEST_P(RefusalTableTest, WritesAndTellsWhatTheRefusalMeans) {
    const RefusalCaseRow& row = GetParam();
    MemoryComputer machine;
    machine.set_dword(KEY, L"Type", row.type);
    machine.set_dword(KEY, L"Start", 3);
    machine.manager[L"Svc"] = ManagerStartType{3, false};
    machine.states[L"Svc"] = ServiceState::stopped;
    row.arrange(machine);
    ScriptedFrontEnd person;
    person.answers = row.answers;
    ChangeRunner runner(machine, person);
    const ChangeOutcome outcome =
        runner.run(set_start_plan({L"Svc"}, WholeNumber::from_unsigned(row.start)));

    EXPECT_EQ(changes_made(machine), row.changes);
    EXPECT_EQ(machine.value(KEY, L"Start"), dword_value(row.start_after));
    EXPECT_EQ(last_log(person), row.logged);
    EXPECT_EQ(last_box(person), row.told);
    EXPECT_FALSE(outcome.template_offer) << "no per-user instance here";
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusalTableTest, ::testing::ValuesIn(ROWS), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

const std::wstring INSTANCE = L"CDPUserSvc_1a2b3";
const std::wstring INSTANCE_KEY = SERVICES + INSTANCE;
const std::wstring TEMPLATE_KEY = SERVICES + L"CDPUserSvc";

const std::wstring INSTANCE_LINE =
    L"CDPUserSvc_1a2b3: nothing was written (the Service Control Manager refused it: The "
    L"parameter is incorrect): it is a per-user instance, which Windows makes again from its "
    L"template CDPUserSvc at each sign-in.";

const std::wstring OFFER =
    L"CDPUserSvc_1a2b3 is a per-user instance: Windows makes it again from the template "
    L"CDPUserSvc at each sign-in, so nothing was written to it.\n\nSet CDPUserSvc to Disabled "
    L"instead? The instances Windows makes from the next sign-in on take the template's start "
    L"type.";

// Declined, the instance and its template keep their bytes and nothing but
// the log and the offer is said; accepted, the template goes through the
// whole sequence (its confirmation and backup) and the manager takes it.
TEST(PerUserInstance, IsLeftAloneAndItsTemplateOffered) {
    struct Case {
        const char* name;
        std::vector<bool> answers; // confirmation, offer, the template's confirmation
        std::vector<std::wstring> changes;
        std::uint32_t template_after;
        std::vector<std::wstring> titles;
        std::wstring told;
        ChangeStatus status;
    };
    const Case cases[] = {
        {"declined",
         {true, false},
         {},
         2,
         {L"Confirm registry write", std::wstring(TEMPLATE_OFFER_TITLE)},
         L"",
         ChangeStatus::failed},
        {"accepted",
         {true, true, true},
         {L"manager CDPUserSvc start 4"},
         4,
         {L"Confirm registry write", std::wstring(TEMPLATE_OFFER_TITLE), L"Confirm registry write"},
         UPDATED,
         ChangeStatus::done},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        MemoryComputer machine;
        machine.add_per_user_service(L"CDPUserSvc", INSTANCE, 2);
        ScriptedFrontEnd person;
        person.answers = test.answers;
        ChangeRunner runner(machine, person);
        const ChangeOutcome outcome =
            runner.run(set_start_plan({INSTANCE}, WholeNumber::from_unsigned(4)));

        EXPECT_EQ(changes_made(machine), test.changes);
        EXPECT_EQ(machine.value(INSTANCE_KEY, L"Start"), dword_value(2)) << "instance untouched";
        EXPECT_EQ(machine.value(TEMPLATE_KEY, L"Start"), dword_value(test.template_after));
        EXPECT_EQ(person.titles_asked(), test.titles);
        ASSERT_GE(person.questions.size(), 2u);
        EXPECT_EQ(person.questions[1].kind, QuestionKind::per_user_template);
        EXPECT_EQ(person.questions[1].text, OFFER);
        EXPECT_NE(std::find(person.logs.begin(), person.logs.end(), INSTANCE_LINE),
                  person.logs.end());
        EXPECT_EQ(last_box(person), test.told);
        EXPECT_EQ(outcome.status, test.status);
        // The template's backup is made before its write, the instance's is not.
        const std::vector<std::wstring> backups = machine.backups();
        EXPECT_EQ(std::count(backups.begin(), backups.end(), L"backup " + TEMPLATE_KEY),
                  test.template_after == 4 ? 1 : 0);
    }
}

// Automatic (Delayed Start) on an instance in a batch: the other service is
// set, neither of the instance's values is written, the summary names it,
// and the offer carries the delayed flag to the template.
TEST(PerUserInstance, InABatchTheOthersAreSetAndTheDelayedFlagGoesToTheTemplate) {
    MemoryComputer machine;
    machine.add_per_user_service(L"CDPUserSvc", INSTANCE, 3);
    machine.set_dword(KEY, L"Start", 3);
    machine.manager[L"Svc"] = ManagerStartType{3, false};
    ScriptedFrontEnd person;
    person.answers = {true, true, true};
    ChangeRunner runner(machine, person);
    runner.run(set_start_plan({L"Svc", INSTANCE}, WholeNumber::from_unsigned(2), 1u));

    EXPECT_FALSE(machine.value(INSTANCE_KEY, L"DelayedAutostart")) << "nothing for the instance";
    EXPECT_EQ(machine.value(INSTANCE_KEY, L"Start"), dword_value(3));
    EXPECT_EQ(machine.value(KEY, L"Start"), dword_value(2));
    EXPECT_EQ(machine.value(TEMPLATE_KEY, L"Start"), dword_value(2));
    EXPECT_EQ(machine.value(TEMPLATE_KEY, L"DelayedAutostart"), dword_value(1));
    EXPECT_EQ(std::count(person.logs.begin(), person.logs.end(), INSTANCE_LINE), 1)
        << "told once for its two values";
    ASSERT_GE(person.questions.size(), 2u);
    EXPECT_NE(person.questions[1].text.find(L"Set CDPUserSvc to Automatic (Delayed Start) "),
              std::wstring::npos)
        << person.questions[1].text;
    EXPECT_EQ(person
                  .events_starting(L"error Start types changed: 1 of 2 changed; failed: " +
                                   INSTANCE + L" (" + std::wstring(PER_USER_NOT_WRITTEN) + L")")
                  .size(),
              1u);
}

// An instance whose template's key is gone is still left alone; there is
// nothing to offer.
TEST(PerUserInstance, WithoutItsTemplateNothingIsOffered) {
    MemoryComputer machine;
    machine.add_per_user_service(L"CDPUserSvc", INSTANCE, 3);
    machine.set_dword(TEMPLATE_KEY, L"Type", 0x20); // no longer marked as a template
    ScriptedFrontEnd person;
    person.answers = {true, true};
    ChangeRunner runner(machine, person);
    const ChangeOutcome outcome =
        runner.run(set_start_plan({INSTANCE}, WholeNumber::from_unsigned(4)));
    EXPECT_TRUE(changes_made(machine).empty());
    EXPECT_FALSE(outcome.template_offer);
    EXPECT_EQ(person.titles_asked(), std::vector<std::wstring>{L"Confirm registry write"});
    EXPECT_EQ(last_box(person), L"error Start types changed: 0 of 1 changed; failed: " + INSTANCE +
                                    L" (" + std::wstring(PER_USER_NOT_WRITTEN) + L")");
    EXPECT_NE(std::find(person.logs.begin(), person.logs.end(),
                        L"CDPUserSvc_1a2b3: nothing was written (the Service Control Manager "
                        L"refused it: The parameter is incorrect): it is a per-user instance, "
                        L"which Windows makes again from its template at each sign-in."),
              person.logs.end());
}

// On another computer the offer names it, as every question there does.
TEST(PerUserInstance, TheOfferOnAnotherComputerNamesIt) {
    MemoryComputer machine;
    machine.name = L"SERVER01";
    machine.add_per_user_service(L"CDPUserSvc", INSTANCE, 3);
    ScriptedFrontEnd person;
    person.answers = {true, false};
    ChangeRunner runner(machine, person);
    runner.run(set_start_plan({INSTANCE}, WholeNumber::from_unsigned(4)));
    ASSERT_EQ(person.questions.size(), 2u);
    EXPECT_EQ(person.questions[1].text, question_on_computer(L"SERVER01", OFFER));
}

// What-if cannot ask the manager, so its line says what the run would do
// with an instance; another service's line stays as it was.
TEST(PerUserInstance, WhatIfSaysTheInstanceWouldBeLeftAlone) {
    MemoryComputer machine;
    machine.add_per_user_service(L"CDPUserSvc", INSTANCE, 3);
    machine.set_dword(KEY, L"Start", 3);
    ScriptedFrontEnd person;
    ChangeRunner runner(machine, person, RunnerSettings{.what_if = true});
    runner.run(set_start_plan({INSTANCE, L"Svc"}, WholeNumber::from_unsigned(4)));
    EXPECT_TRUE(changes_made(machine).empty());
    const std::vector<std::wstring> lines = person.events_starting(L"log Would set ");
    EXPECT_EQ(lines, (std::vector<std::wstring>{
                         L"log Would set " + INSTANCE_KEY +
                             L"\\Start: 3 -> 4 (Disabled) (a per-user instance: unless the "
                             L"Service Control Manager takes it, nothing is written, since Windows "
                             L"makes it again from CDPUserSvc at each sign-in)",
                         L"log Would set " + KEY + L"\\Start: 3 -> 4 (Disabled)"}));
}

// An instance the manager does not know (a sign-in it has not seen, or a key
// made by hand) would be made again all the same: it is left alone too.
TEST(PerUserInstance, OneTheManagerDoesNotKnowIsLeftAloneToo) {
    MemoryComputer machine;
    machine.add_per_user_service(L"CDPUserSvc", INSTANCE, 3);
    machine.manager.erase(INSTANCE);
    ScriptedFrontEnd person;
    person.answers = {true, true, true};
    ChangeRunner runner(machine, person);
    runner.run(set_start_plan({INSTANCE}, WholeNumber::from_unsigned(4)));
    EXPECT_EQ(machine.value(INSTANCE_KEY, L"Start"), dword_value(3));
    EXPECT_EQ(changes_made(machine), std::vector<std::wstring>{L"manager CDPUserSvc start 4"});
    EXPECT_NE(std::find(person.logs.begin(), person.logs.end(),
                        L"CDPUserSvc_1a2b3: nothing was written (the Service Control Manager does "
                        L"not know this service yet): it is a per-user instance, which Windows "
                        L"makes again from its template CDPUserSvc at each sign-in."),
              person.logs.end());
}

TEST(PerUserInstance, TemplateNamesAreTheNameCutBeforeEachUnderscore) {
    EXPECT_EQ(template_name_candidates(L"CDPUserSvc_1a2b3"),
              std::vector<std::wstring>{L"CDPUserSvc"});
    EXPECT_EQ(template_name_candidates(L"My_Svc_4fbc2"),
              (std::vector<std::wstring>{L"My_Svc", L"My"}));
    EXPECT_TRUE(template_name_candidates(L"Spooler").empty());
    EXPECT_TRUE(template_name_candidates(L"Trailing_").empty());
    EXPECT_TRUE(template_name_candidates(L"_leading").empty());
}

} // namespace
