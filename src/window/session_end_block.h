// While a command writes, Windows ending the session (shutdown, restart,
// log-off) is held back with a reason that says how far it is ("Writing
// start types: 142 of 300"): cut off in the middle, a batch leaves some
// services changed and some not. If the session ends anyway, the journal's
// planned record accounts for it at the next start.
#pragma once

#include "core/batch_progress.h"

#include <windows.h>

#include <string>

// "Writing start types: 142 of 300", "Backing up keys: 12 of 300".
std::wstring session_end_reason(const BatchProgress& progress);

class SessionEndBlock {
  public:
    explicit SessionEndBlock(HWND window);
    ~SessionEndBlock();
    SessionEndBlock(const SessionEndBlock&) = delete;
    SessionEndBlock& operator=(const SessionEndBlock&) = delete;

    // A new reason as the batch goes on.
    void tell(const BatchProgress& progress);
    const std::wstring& reason() const noexcept { return reason_; }

  private:
    void set(std::wstring reason);

    HWND window_;
    std::wstring reason_;
};
