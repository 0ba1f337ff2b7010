// What the Service Control Manager says about a service (is it running?), and
// stopping one. The registry holds what a service will do at its next start;
// the SCM knows what it does now.
#pragma once

#include "core/service_facts.h"
#include "text/registry_name.h"

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// Move-only owner of a Service Control Manager or service handle.
class unique_sc_handle {
  public:
    unique_sc_handle() = default;
    explicit unique_sc_handle(SC_HANDLE handle) noexcept : handle_(handle) {}
    unique_sc_handle(unique_sc_handle&& other) noexcept
        : handle_(std::exchange(other.handle_, nullptr)) {}
    unique_sc_handle& operator=(unique_sc_handle&& other) noexcept {
        if (this != &other)
            reset(std::exchange(other.handle_, nullptr));
        return *this;
    }
    unique_sc_handle(const unique_sc_handle&) = delete;
    unique_sc_handle& operator=(const unique_sc_handle&) = delete;
    ~unique_sc_handle() { reset(); }

    SC_HANDLE get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != nullptr; }
    void reset(SC_HANDLE handle = nullptr) noexcept {
        if (handle_)
            CloseServiceHandle(handle_);
        handle_ = handle;
    }

  private:
    SC_HANDLE handle_ = nullptr;
};

// The SCM's current state of the service (SERVICE_RUNNING, SERVICE_STOPPED, ...);
// nothing when the SCM knows no service of that name. Throws SystemError on
// any other failure.
std::optional<DWORD> query_service_state(std::wstring_view service);

// The state of every service the SCM knows (drivers included), from one
// question to the SCM; names compare as the registry compares them. Throws
// SystemError when the SCM cannot be asked.
RegistryNameMap<DWORD> query_all_service_states();

// The state of each service, in order, from one question to the SCM; nothing
// for a service it does not know. Throws SystemError when it cannot be asked.
std::vector<std::optional<DWORD>> query_service_states(const std::vector<std::wstring>& services);

// "Running", "Stopped", "Start pending", ...
std::wstring service_state_label(DWORD state);



// Called while the stop is waited for, with the time waited so far.
using StopProgress = std::function<void(std::chrono::milliseconds waited)>;

// Sends the stop control and waits until the service has stopped, at most
// `limit`; a stop request on `leave` ends the wait early (the service goes on
// stopping). Never throws: every failure is told in the outcome's message,
// naming running dependents or "access denied" when that is the cause.
StopOutcome stop_service(std::wstring_view service, std::chrono::milliseconds limit,
                         const StopProgress& progress, std::stop_token leave = {});
