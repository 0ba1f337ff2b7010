// A connection to another computer: its registry through RegConnectRegistryW
// (which needs the Remote Registry service running there) and the name its
// Service Control Manager answers to. Closed with the object. Sources:
// Microsoft Learn, "RegConnectRegistryW function (winreg.h)" (HKEY_LOCAL_MACHINE
// and HKEY_USERS only; the caller needs access there) and "OpenSCManagerW".
#pragma once

#include "system/computer_roots.h"

#include <string>
#include <string_view>

class ComputerConnection {
  public:
    // Connects to the computer typed ("SERVER01", "\\SERVER01" or an
    // address): its registry, then its Service Control Manager. Throws
    // AppError with one message saying what failed and what to check there.
    explicit ComputerConnection(std::wstring_view typed_name);
    ComputerConnection(const ComputerConnection&) = delete;
    ComputerConnection& operator=(const ComputerConnection&) = delete;

    // The name as shown: "SERVER01".
    const std::wstring& name() const noexcept { return name_; }
    // Where the building blocks reach that computer; valid while this lives.
    const ComputerRoots& roots() const noexcept { return roots_; }

  private:
    std::wstring name_;
    unique_hkey local_machine_;
    unique_hkey users_;
    ComputerRoots roots_;
};
