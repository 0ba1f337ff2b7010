#include "core/service_wait.h"

namespace {

// The log gets a line at most this often while a service is waited for.
constexpr std::chrono::milliseconds LOG_STEP{5000};

std::wstring whole_seconds(std::chrono::milliseconds time) {
    return std::to_wstring(std::chrono::duration_cast<std::chrono::seconds>(time).count());
}

} // namespace

std::wstring service_wait_text(const ServiceWait& wait) {
    return L"Waiting for " + wait.service + (wait.stopping ? L" to stop: " : L" to start: ") +
           whole_seconds(wait.waited) + L" s of " + whole_seconds(wait.limit) + L" s.";
}

StopProgressCallback report_service_wait(ChangeFrontEnd& front_end, std::wstring service,
                                         bool stopping, std::chrono::milliseconds limit) {
    return [&front_end, wait = ServiceWait{std::move(service), stopping, {}, limit},
            next_line = LOG_STEP](std::chrono::milliseconds waited) mutable {
        wait.waited = waited;
        front_end.service_wait(wait);
        if (waited < next_line)
            return;
        front_end.log(service_wait_text(wait));
        next_line += LOG_STEP;
    };
}
