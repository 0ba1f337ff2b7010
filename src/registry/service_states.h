// The Service Control Manager's current state of every service at once: one
// enumeration instead of one query per service, for listings of thousands.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

class ServiceStates {
  public:
    // Enumerates services and drivers in every state; throws SystemError.
    static ServiceStates query_all();
    // The state (SERVICE_RUNNING, ...) of the service with that key name, in
    // any letter case; nothing when the SCM does not know it.
    std::optional<DWORD> state_of(std::wstring_view service) const;
    size_t size() const noexcept { return states_.size(); }

  private:
    std::unordered_map<std::wstring, DWORD> states_; // by lower-case name
};
