// Handles the Status column's reads off the window's thread: one enumeration
// of the Service Control Manager at a time, posted to the window.
#pragma once

#include "core/computer.h"
#include "text/registry_name.h"

#include <windows.h>

#include <memory>

// Posted by a status reader; WPARAM is the computer read, LPARAM owns a heap
// map of service states, or is null when they could not be read.
inline constexpr UINT WM_SERVICE_STATES_READ = WM_APP + 3;

class ServiceStatesReader {
  public:
    using States = RegistryNameMap<unsigned long>;

    bool reading() const noexcept { return reading_; }
    // Reads on a thread of its own; without a thread nothing is read now.
    void start(HWND window, std::shared_ptr<Computer> computer) noexcept;
    // WM_SERVICE_STATES_READ: the states read, when they are of `current`
    // (those of a computer the window has left since are of no use).
    std::unique_ptr<States> take(WPARAM computer, LPARAM states, const Computer& current) noexcept;
    // Frees the states still queued for the window (it is going away).
    static void discard_queued(HWND window) noexcept;

  private:
    bool reading_ = false;
};
