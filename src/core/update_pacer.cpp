#include "core/update_pacer.h"

#include <algorithm>

std::optional<std::chrono::milliseconds> UpdatePacer::changed(Clock::time_point now) {
    pending_ = true;
    if (planned_ || running_)
        return std::nullopt;
    planned_ = true;
    return delay_from(now);
}

bool UpdatePacer::due(Clock::time_point now) {
    if (!planned_ || running_)
        return false;
    planned_ = false;
    if (!pending_)
        return false;
    pending_ = false;
    running_ = true;
    last_start_ = now;
    return true;
}

std::optional<std::chrono::milliseconds> UpdatePacer::ended(Clock::time_point now) {
    running_ = false;
    if (!pending_ || planned_)
        return std::nullopt;
    planned_ = true;
    return delay_from(now);
}

void UpdatePacer::reset() noexcept {
    last_start_.reset();
    pending_ = planned_ = running_ = false;
}

// The time left until a period has passed since the last update started.
std::chrono::milliseconds UpdatePacer::delay_from(Clock::time_point now) const {
    if (!last_start_)
        return std::chrono::milliseconds(0);
    const auto next = *last_start_ + period_;
    if (next <= now)
        return std::chrono::milliseconds(0);
    return std::chrono::ceil<std::chrono::milliseconds>(next - now);
}
