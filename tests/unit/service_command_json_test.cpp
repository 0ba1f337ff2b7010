// start, stop and restart --format json: each service's outcome from the
// facts read first and the steps as they ended.
#include "console_text/service_command_json.h"

#include <gtest/gtest.h>

namespace {

// The state is the one read before any step ran, and nullopt stands for a service the manager does
// not know. The last member stays empty because no case here has a warning about dependents.
ServiceCommandFacts facts(std::wstring service, std::optional<ServiceState> state) {
    return ServiceCommandFacts{std::move(service), state, std::nullopt};
}

// Builds a finished step whose message is made from the service name and the result, so
// ended(STOP, L"A", false, 5) carries "A failed." and code 5. Without a code the outcome holds
// nullopt, which the records must keep apart from a number.
EndedStep ended(ServiceStepKind kind, std::wstring service, bool done,
                std::optional<unsigned long> code = std::nullopt) {
    std::wstring message = service + (done ? L" done." : L" failed.");
    return {ServiceStep{kind, service}, ServiceStepOutcome{done, message, code}};
}

constexpr auto STOP = ServiceStepKind::stop;
constexpr auto START = ServiceStepKind::start;

TEST(ServiceCommandJson, EachServiceGetsItsOutcome) {
    struct Case {
        const char* what;
        ServiceCommand command;
        // The facts' spelling of the name is the one the record must report, even where a step
        // spells it differently.
        ServiceCommandFacts facts;
        // Steps that ran, in order; empty when nothing was attempted, so the outcome must then
        // come from the state, the command and what_if alone.
        std::vector<EndedStep> ended;
        bool what_if;
        std::wstring outcome;
        // Set only where the service's own step failed with a code. Another service's code 5 must
        // not show up here.
        std::optional<unsigned long> error_code;
    };
    // The first case pairs facts for "A" with a step for "a", so steps are matched to services
    // without regard to case. For a restart the outcome depends on which steps ended: stop and
    // start give Restarted, a start alone from stopped gives Started, and a stop alone from
    // running gives NotDone, since the service was never brought back. What-if changes only the
    // outcomes that would have acted: a start of a running service is still AlreadyRunning.
    const Case cases[] = {
        {"started",
         ServiceCommand::start,
         facts(L"A", ServiceState::stopped),
         {ended(START, L"a", true)},
         false,
         L"Started",
         std::nullopt},
        {"stopped",
         ServiceCommand::stop,
         facts(L"A", ServiceState::running),
         {ended(STOP, L"A", true)},
         false,
         L"Stopped",
         std::nullopt},
        {"restarted",
         ServiceCommand::restart,
         facts(L"A", ServiceState::running),
         {ended(STOP, L"A", true), ended(START, L"A", true)},
         false,
         L"Restarted",
         std::nullopt},
        {"a restart whose start failed",
         ServiceCommand::restart,
         facts(L"A", ServiceState::running),
         {ended(STOP, L"A", true), ended(START, L"A", false, 1053)},
         false,
         L"Failed",
         1053ul},
        {"a stop refused",
         ServiceCommand::stop,
         facts(L"A", ServiceState::running),
         {ended(STOP, L"A", false, 1051)},
         false,
         L"Failed",
         1051ul},
        {"another service's steps are not this one's",
         ServiceCommand::stop,
         facts(L"A", ServiceState::running),
         {ended(STOP, L"B", false, 5)},
         false,
         L"NotDone",
         std::nullopt},
        {"a restart that ended after the stop",
         ServiceCommand::restart,
         facts(L"A", ServiceState::running),
         {ended(STOP, L"A", true)},
         false,
         L"NotDone",
         std::nullopt},
        {"a restart of a stopped service starts it",
         ServiceCommand::restart,
         facts(L"A", ServiceState::stopped),
         {ended(START, L"A", true)},
         false,
         L"Started",
         std::nullopt},
        {"already running",
         ServiceCommand::start,
         facts(L"A", ServiceState::running),
         {},
         false,
         L"AlreadyRunning",
         std::nullopt},
        {"not running",
         ServiceCommand::stop,
         facts(L"A", ServiceState::stopped),
         {},
         false,
         L"NotRunning",
         std::nullopt},
        {"pending",
         ServiceCommand::start,
         facts(L"A", ServiceState::stop_pending),
         {},
         false,
         L"LeftAlone",
         std::nullopt},
        {"unknown to the manager",
         ServiceCommand::stop,
         facts(L"A", std::nullopt),
         {},
         false,
         L"NotKnown",
         std::nullopt},
        {"what if: stop",
         ServiceCommand::stop,
         facts(L"A", ServiceState::running),
         {},
         true,
         L"WouldStop",
         std::nullopt},
        {"what if: restart",
         ServiceCommand::restart,
         facts(L"A", ServiceState::running),
         {},
         true,
         L"WouldRestart",
         std::nullopt},
        {"what if: already running",
         ServiceCommand::start,
         facts(L"A", ServiceState::running),
         {},
         true,
         L"AlreadyRunning",
         std::nullopt},
    };
    for (const Case& c : cases) {
        const std::vector<ServiceCommandRecord> records =
            service_command_records(c.command, {c.facts}, c.ended, c.what_if);
        // One set of facts must give one record, even when the only step belongs to another
        // service. The assertion ends the test before records[0] could be read from an empty
        // vector.
        ASSERT_EQ(records.size(), 1u) << c.what;
        EXPECT_EQ(records[0].name, L"A") << c.what;
        EXPECT_EQ(records[0].outcome, c.outcome) << c.what;
        EXPECT_EQ(records[0].error_code, c.error_code) << c.what;
    }
}

TEST(ServiceCommandJson, TheMessagesAreTheLogsSentences) {
    // A has an ended step, so its record takes that step's message. B was already stopped and has
    // no step, so its sentence has to be derived from the command and its state.
    const std::vector<ServiceCommandRecord> records = service_command_records(
        ServiceCommand::stop,
        {facts(L"A", ServiceState::running), facts(L"B", ServiceState::stopped)},
        {ended(STOP, L"A", false, 5)}, false);
    ASSERT_EQ(records.size(), 2u);
    // Records follow the order of the facts, so index 0 is A and index 1 is B.
    EXPECT_EQ(records[0].message, L"A failed.");
    EXPECT_EQ(records[1].message, L"B is not running.");
}

TEST(ServiceCommandJson, OneObjectWithTheStatusAndEachService) {
    // The quote in the first name checks escaping in both Name and Message. The second record
    // checks that an empty message and a missing error code are both written as null, not as "" or
    // 0.
    const std::vector<ServiceCommandRecord> records = {
        {L"A\"1", L"Failed", L"Could not stop A\"1: access denied.", 5ul},
        {L"B", L"NotRunning", L"", std::nullopt}};
    // The whole text is compared, so field order, spacing and the final newline are all fixed by
    // this test. Exit code 3 belongs to the command and error code 5 to one service; the machine
    // name appears on the outer object and again on each service.
    EXPECT_EQ(service_command_json(ServiceCommand::stop, ServiceCommandStatus::failed, 3, false,
                                   records, L"SERVER01"),
              "{\"Command\":\"Stop\",\"Status\":\"Failed\",\"ExitCode\":3,\"WhatIf\":false,"
              "\"MachineName\":\"SERVER01\",\"Services\":["
              "{\"Name\":\"A\\\"1\",\"Outcome\":\"Failed\",\"Message\":\"Could not stop A\\\"1: "
              "access denied.\",\"ErrorCode\":5,\"MachineName\":\"SERVER01\"},"
              "{\"Name\":\"B\",\"Outcome\":\"NotRunning\",\"Message\":null,\"ErrorCode\":null,"
              "\"MachineName\":\"SERVER01\"}]}\n");
}

} // namespace
