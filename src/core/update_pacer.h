// Bursts of change notices become updates at a human pace: at most one
// update starts per period, none starts while one runs, and a notice that
// arrives during an update is never lost (another update follows it).
#pragma once

#include <chrono>
#include <optional>

class UpdatePacer {
  public:
    using Clock = std::chrono::steady_clock;
    explicit UpdatePacer(std::chrono::milliseconds period) : period_(period) {}

    // A change was told at `now`. Gives the delay after which to call due()
    // when nothing is waiting for that yet; nothing when a call to due() is
    // already planned or an update runs (its end plans the next).
    std::optional<std::chrono::milliseconds> changed(Clock::time_point now);
    // The planned moment came: true when an update starts now (the caller
    // runs it and calls ended() when it is over).
    bool due(Clock::time_point now);
    // The update started by due() is over: gives the delay after which to
    // call due() when changes were told since it started; nothing otherwise.
    std::optional<std::chrono::milliseconds> ended(Clock::time_point now);
    // Forget everything planned or running (the watched computer changed).
    void reset() noexcept;

  private:
    std::chrono::milliseconds delay_from(Clock::time_point now) const;

    std::chrono::milliseconds period_;
    std::optional<Clock::time_point> last_start_;
    bool pending_ = false; // a change not yet covered by an update
    bool planned_ = false; // a call to due() is expected
    bool running_ = false; // an update runs
};
