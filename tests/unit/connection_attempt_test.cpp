#include "core/connection_attempt.h"

#include "memory_computer.h"

#include <gtest/gtest.h>

#include <future>

namespace {

using namespace std::chrono_literals;

// Reached only when the attempt never ends: a loaded machine may hold a new
// thread back for seconds before it first runs.
constexpr auto NEVER_ENDED = 2min;

ComputerConnector connector_to(std::shared_ptr<MemoryComputer> computer) {
    return [computer](const std::wstring& name) -> std::shared_ptr<Computer> {
        computer->name = name;
        return computer;
    };
}

TEST(ConnectionAttempt, EndsWithTheComputerOrItsFailure) {
    auto reached = std::make_shared<MemoryComputer>();
    reached->admin = false;
    const ConnectionAttempt connected(connector_to(reached), L"SERVER01");
    ASSERT_TRUE(connected.wait_for(NEVER_ENDED));
    EXPECT_TRUE(connected.ended());
    const ConnectedComputer result = connected.result();
    EXPECT_EQ(result.computer, reached);
    EXPECT_EQ(result.computer->remote_name(), L"SERVER01");
    EXPECT_FALSE(result.administrator); // asked off the caller's thread as well

    const ConnectionAttempt failed(
        [](const std::wstring& name) -> std::shared_ptr<Computer> {
            throw AppError(L"Could not reach the registry of " + name + L".");
        },
        L"NOWHERE");
    ASSERT_TRUE(failed.wait_for(NEVER_ENDED));
    try {
        failed.result();
        ADD_FAILURE() << "no failure";
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), L"Could not reach the registry of NOWHERE.");
    }
}

// A computer slow to answer: the wait ends at its limit, the caller may let
// go of the attempt, and the computer that connects afterwards is dropped.
TEST(ConnectionAttempt, ASlowComputerCanBeLeftBehind) {
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    auto late = std::make_shared<MemoryComputer>();
    std::weak_ptr<MemoryComputer> watched = late;
    {
        const ConnectionAttempt attempt(
            [answered, late](const std::wstring&) -> std::shared_ptr<Computer> {
                answered.wait();
                return late;
            },
            L"SLOWHOST");
        late.reset();
        EXPECT_FALSE(attempt.wait_for(50ms));
        EXPECT_FALSE(attempt.ended());
        EXPECT_THROW(attempt.result(), AppError);
    } // cancelled: the caller lets go while the thread still waits
    answer.set_value();
    const auto limit = std::chrono::steady_clock::now() + NEVER_ENDED;
    while (!watched.expired() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(watched.expired()) << "the late computer was kept";
}

} // namespace
