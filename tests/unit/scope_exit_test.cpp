// The scope guard undoes its step exactly once: at the end of the scope that
// owns it last, early when asked, or never once released.
#include "handles/scope_exit.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace {

struct Count {
    int* runs;
    void operator()() const noexcept { ++*runs; }
};

} // namespace

TEST(ScopeExit, UndoesOnceAtTheEndOfTheScopeThatOwnsItLast) {
    int runs = 0;
    {
        const scope_exit guard(Count{&runs});
        EXPECT_EQ(runs, 0);
    }
    EXPECT_EQ(runs, 1);

    runs = 0;
    std::optional<scope_exit<Count>> moved_to;
    {
        scope_exit first(Count{&runs});
        moved_to.emplace(std::move(first));
    }
    EXPECT_EQ(runs, 0) << "the moved-from guard undid the step";
    moved_to.reset();
    EXPECT_EQ(runs, 1);
}

TEST(ScopeExit, RunNowUndoesOnceAndReleaseNever) {
    int runs = 0;
    {
        scope_exit guard(Count{&runs});
        guard.run_now();
        EXPECT_EQ(runs, 1);
        guard.run_now();
    }
    EXPECT_EQ(runs, 1);

    runs = 0;
    {
        scope_exit guard(Count{&runs});
        guard.release();
    }
    EXPECT_EQ(runs, 0);
}
