// Watching a computer's services key for changes made by anyone: another
// tool, Windows itself, or this program.
//
// RegNotifyChangeKeyValue reports one change per call and must be called
// again for the next; an asynchronous registration ends when the thread that
// made it exits, and it takes local handles only (Microsoft Learn,
// "RegNotifyChangeKeyValue function"). So the watch keeps a thread of its own
// for its whole life, and a computer reached by name is not watched.
#pragma once

#include "handles/unique_resource.h"
#include "system/computer_roots.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

class ServicesKeyWatch {
  public:
    // Starts watching the services key of `roots` (subkeys added or removed,
    // values set, in the whole subtree). `changed` runs on the watch's thread
    // after each change, once the watch is armed again for the next one.
    ServicesKeyWatch(const ComputerRoots& roots, std::function<void()> changed);
    // Stops watching; `changed` is not called after this returns.
    ~ServicesKeyWatch();
    ServicesKeyWatch(const ServicesKeyWatch&) = delete;
    ServicesKeyWatch& operator=(const ServicesKeyWatch&) = delete;

    // A mark of the key's quiet: nothing when the watch is not armed (its
    // registration failed: the key went away, access denied) or a change is
    // pending or being handled. A reader that takes a mark before it reads
    // the key and gets the same mark afterwards knows that what it read is
    // still the key's content.
    std::optional<std::uint64_t> quiet_mark() const noexcept;

  private:
    void watch(ComputerRoots roots);

    std::function<void()> changed_;
    std::atomic<bool> armed_{false};
    // Odd while a change is being handled, even between changes.
    std::atomic<std::uint64_t> changes_{0};
    unique_kernel_handle fired_; // manual reset: a reader can look without taking it
    unique_kernel_handle stop_;
    unique_kernel_handle started_;
    std::thread thread_; // last: it starts once the rest is in place
};
