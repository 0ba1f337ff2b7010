// Handles the manager's reads off the window's thread: one at a time, its
// states, process ids and (when asked) in-effect facts posted to the window.
#pragma once

#include "core/computer.h"
#include "window/manager_cells.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

// Posted by the reader; WPARAM is the computer read, LPARAM owns a heap
// ManagerRead (states, process ids, in effect), or is null when it failed.
inline constexpr UINT WM_SERVICE_STATES_READ = WM_APP + 3;

class ServiceStatesReader {
  public:
    bool reading() const noexcept { return reading_; }
    // Reads on a thread of its own, with the in-effect pass for `in_effect_of`
    // when it is not empty; false when no thread could be made.
    bool start(HWND window, std::shared_ptr<Computer> computer,
               std::vector<std::wstring> in_effect_of) noexcept;
    // WM_SERVICE_STATES_READ: the read, when it is of `current` (that of a
    // computer the window has left since is of no use) and did not fail.
    std::unique_ptr<ManagerRead> take(WPARAM computer, LPARAM read,
                                      const Computer& current) noexcept;
    // Frees the reads still queued for the window (it is going away).
    static void discard_queued(HWND window) noexcept;

  private:
    bool reading_ = false;
};
