// Starting, stopping and restarting services by hand, against services held
// in memory and a scripted person: what is decided from the facts, the one
// question before anything is done, and how failures and a close are met.
#include "core/service_commands.h"
#include "memory_computer.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using State = ServiceState;

// The computer's services as a command by hand sees them: the states and the
// reasons others depend on a service (the warnings) come from the computer in
// memory; these never get where they are asked to go.
class MemoryServices : public MemoryComputer {
  public:
    std::set<std::wstring> stuck;                  // never reach the state asked
    std::stop_source* leave_during_step = nullptr; // asked to leave mid-step

    StopOutcome stop_service(const std::wstring& service, std::chrono::milliseconds limit,
                             const StopProgressCallback& progress, std::stop_token) override {
        const ServiceStepOutcome outcome = step(L"stop", service, State::stopped, limit, progress);
        return {outcome.done, outcome.message};
    }
    ServiceStepOutcome start_service(const std::wstring& service, std::chrono::milliseconds limit,
                                     const StopProgressCallback& progress,
                                     std::stop_token) override {
        return step(L"start", service, State::running, limit, progress);
    }

  private:
    ServiceStepOutcome step(const std::wstring& verb, const std::wstring& service, State wanted,
                            std::chrono::milliseconds limit, const StopProgressCallback& progress) {
        journal.push_back(verb + L" " + service);
        if (leave_during_step)
            leave_during_step->request_stop();
        if (stuck.count(service)) {
            // The whole wait, as the progress sees it.
            for (auto waited = std::chrono::milliseconds(0); waited < limit;
                 waited += std::chrono::milliseconds(1000))
                progress(waited);
            return {false, service + L" timed out."};
        }
        states[service] = wanted;
        return {true, service + L" " + verb + L" done."};
    }
};

class ServiceCommandsTest : public ::testing::Test {
  protected:
    ServiceCommandStatus run(ServiceCommand command, const std::vector<std::wstring>& services,
                             std::vector<bool> answers = {}) {
        person_.answers = std::move(answers);
        return run_service_command(
            command, services, services_, person_,
            ServiceCommandSettings{std::chrono::seconds(12), leave_.get_token()});
    }

    MemoryServices services_;
    ScriptedFrontEnd person_;
    std::stop_source leave_;
};

} // namespace

TEST(ServiceCommandDecisionTest, EachCommandActsOnTheStatesItAppliesTo) {
    using Kind = ServiceStepKind;
    const std::vector<ServiceCommandFacts> facts = {
        {L"Run", State::running,
         ServiceWarning{L"Run", {L"Other services depend on it: U."}, L"", {}}},
        {L"Off", State::stopped,
         ServiceWarning{L"Off", {L"Other services depend on it: V."}, L"", {}}},
        {L"Pend", State::start_pending, std::nullopt},
        {L"Gone", std::nullopt, std::nullopt},
    };
    struct Case {
        ServiceCommand command;
        std::vector<ServiceStep> steps;
        std::vector<std::wstring> notes;
        std::vector<std::wstring> asked_about;
    };
    const std::wstring unknown =
        L"Gone is not known to the Service Control Manager; left as it is.";
    const std::vector<Case> cases = {
        {ServiceCommand::start,
         {{Kind::start, L"Off"}},
         {L"Run is already running.", L"Pend is start pending; left as it is.", unknown},
         {}},
        {ServiceCommand::stop,
         {{Kind::stop, L"Run"}, {Kind::stop, L"Pend"}},
         {L"Off is not running.", unknown},
         {L"Run"}},
        {ServiceCommand::restart,
         {{Kind::stop, L"Run"},
          {Kind::start, L"Run"},
          {Kind::start, L"Off"},
          {Kind::stop, L"Pend"},
          {Kind::start, L"Pend"}},
         {unknown},
         {L"Run"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(static_cast<int>(test.command));
        ServiceCommandDecision decision = decide_service_command(test.command, facts);
        EXPECT_EQ(decision.steps, test.steps);
        EXPECT_EQ(decision.notes, test.notes);
        std::vector<std::wstring> asked_about;
        for (const ServiceWarning& warning : decision.dependents)
            asked_about.push_back(warning.service);
        EXPECT_EQ(asked_about, test.asked_about);
    }
}

// The dependents are asked about before anything is stopped; No leaves every
// service as it was, Yes stops them in order with the progress in the log.
TEST_F(ServiceCommandsTest, DependentsAreAskedFirstAndNoLeavesEverythingRunning) {
    services_.states = {{L"A", State::running}, {L"B", State::running}};
    services_.warnings[L"B"] = {L"Other services depend on it: C."};
    EXPECT_EQ(run(ServiceCommand::stop, {L"A", L"B"}, {false}), ServiceCommandStatus::declined);
    ASSERT_EQ(person_.questions.size(), 1u);
    EXPECT_EQ(person_.questions[0].kind, QuestionKind::service_warning);
    EXPECT_EQ(person_.questions[0].title, L"Service dependents warning");
    EXPECT_EQ(person_.questions[0].text, L"Windows records this about B:\n\n"
                                         L"\u2022 Other services depend on it: C.\n\n"
                                         L"Stop it anyway?");
    EXPECT_TRUE(services_.journal.empty());

    person_.questions.clear();
    person_.logs.clear();
    EXPECT_EQ(run(ServiceCommand::stop, {L"A", L"B"}, {true}), ServiceCommandStatus::done);
    EXPECT_EQ(services_.journal, (std::vector<std::wstring>{L"stop A", L"stop B"}));
    EXPECT_EQ(person_.logs, (std::vector<std::wstring>{L"Stopping A...", L"A stop done.",
                                                       L"Stopping B...", L"B stop done."}));
    EXPECT_TRUE(person_.events_starting(L"error").empty());
}

// A service that does not stop in time is a logged failure; the next one
// still gets its turn, the stuck one is not started again, and one box sums up.
TEST_F(ServiceCommandsTest, TimeoutIsLoggedAndTheNextServiceGoesOn) {
    services_.states = {{L"Stuck", State::running}, {L"Fine", State::running}};
    services_.stuck = {L"Stuck"};
    EXPECT_EQ(run(ServiceCommand::restart, {L"Stuck", L"Fine"}), ServiceCommandStatus::failed);
    EXPECT_EQ(services_.journal,
              (std::vector<std::wstring>{L"stop Stuck", L"stop Fine", L"start Fine"}));
    EXPECT_EQ(person_.logs,
              (std::vector<std::wstring>{
                  L"Stopping Stuck...", L"Waiting for Stuck to stop: 5 s of 12 s.",
                  L"Waiting for Stuck to stop: 10 s of 12 s.", L"Stuck timed out.",
                  L"Stuck is not started again: it did not stop.", L"Stopping Fine...",
                  L"Fine stop done.", L"Starting Fine...", L"Fine start done."}));
    EXPECT_EQ(person_.events_starting(L"error"),
              std::vector<std::wstring>{L"error Service not restarted: Stuck timed out."});
    // Every look is told, for a panel to show; the log gets one line in five seconds.
    ASSERT_EQ(person_.waits.size(), 12u);
    EXPECT_EQ(person_.waits.front(), L"Waiting for Stuck to stop: 0 s of 12 s.");
    EXPECT_EQ(person_.waits.back(), L"Waiting for Stuck to stop: 11 s of 12 s.");
}

TEST_F(ServiceCommandsTest, WithoutAdministratorRightsNothingIsAskedOrDone) {
    services_.admin = false;
    services_.states = {{L"A", State::running}};
    services_.warnings[L"A"] = {L"Other services depend on it: C."};
    EXPECT_EQ(run(ServiceCommand::stop, {L"A"}, {true}), ServiceCommandStatus::refused);
    EXPECT_TRUE(person_.questions.empty());
    EXPECT_TRUE(services_.journal.empty());
    EXPECT_EQ(person_.events_starting(L"error").size(), 1u);
}

// Closing the window during a wait: no further step, and no box nobody reads.
TEST_F(ServiceCommandsTest, LeavingDuringAStepEndsTheCommandWithoutABox) {
    services_.states = {{L"A", State::stopped}, {L"B", State::stopped}};
    services_.stuck = {L"A"};
    services_.leave_during_step = &leave_;
    EXPECT_EQ(run(ServiceCommand::start, {L"A", L"B"}), ServiceCommandStatus::left);
    EXPECT_EQ(services_.journal, std::vector<std::wstring>{L"start A"});
    EXPECT_TRUE(person_.events_starting(L"error").empty());
}
