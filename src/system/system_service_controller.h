// Services started and stopped by hand through the Service Control Manager:
// the facts a command decides on (state, dependents) and its two steps.
#pragma once

#include "core/service_commands.h"

#include <chrono>
#include <functional>
#include <stop_token>
#include <string_view>

// Sends the start and waits until the service runs, at most `limit`; a stop
// request on `leave` ends the wait early (the service goes on starting).
// Never throws: every failure is told in the outcome's message, with the
// system's own words.
ServiceStepOutcome start_service(std::wstring_view service, std::chrono::milliseconds limit,
                                 const StopProgressCallback& progress, std::stop_token leave = {});

class SystemServiceController : public ServiceController {
  public:
    // while_waiting: called between the looks at a service that is waited for
    // (the window keeps painting and takes a close).
    SystemServiceController(std::function<bool()> is_admin, std::function<void()> while_waiting)
        : is_admin_(std::move(is_admin)), while_waiting_(std::move(while_waiting)) {}

    bool is_admin() override { return is_admin_ && is_admin_(); }
    std::vector<ServiceCommandFacts> facts(const std::vector<std::wstring>& services,
                                           bool with_dependents) override;
    ServiceStepOutcome stop(const std::wstring& service, std::chrono::milliseconds limit,
                            const StopProgressCallback& progress, std::stop_token leave) override;
    ServiceStepOutcome start(const std::wstring& service, std::chrono::milliseconds limit,
                             const StopProgressCallback& progress, std::stop_token leave) override;

  private:
    StopProgressCallback waiting(const StopProgressCallback& progress) const;

    std::function<bool()> is_admin_;
    std::function<void()> while_waiting_;
};
