// The table following changes made elsewhere. The computer's watch tells of
// each change on its own thread; the follower turns those into at most one
// listing of every service per half second, read on a thread of its own and
// handed to the window as a message. A listing read while a change of the
// program's own ran is not handed over: another is read instead.
#pragma once

#include "core/computer.h"
#include "core/update_pacer.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <stop_token>
#include <vector>

// Posted by the computer's watch: the services key changed.
inline constexpr UINT WM_SERVICES_CHANGED = WM_APP + 4;
// Posted by the follower's reader: wparam the computer, lparam the listing
// (a std::vector<ServiceMatch> the receiver owns), see take_listing.
inline constexpr UINT WM_SERVICE_LISTING_READ = WM_APP + 5;

inline constexpr std::chrono::milliseconds LISTING_UPDATE_PERIOD{500};

class ServiceChangesFollower {
  public:
    // timer: the id of the window's timer the follower may use.
    ServiceChangesFollower(HWND window, UINT_PTR timer);
    ~ServiceChangesFollower();
    ServiceChangesFollower(const ServiceChangesFollower&) = delete;
    ServiceChangesFollower& operator=(const ServiceChangesFollower&) = delete;

    // Follows this computer's services, ending what was followed before;
    // false when it cannot be followed (the table then changes on a search).
    bool follow(std::shared_ptr<Computer> computer);
    void stop();

    // WM_SERVICES_CHANGED.
    void on_changed();
    // The follower's timer; reading_allowed false (a change of the program's
    // own runs) puts the read off by a period.
    void on_timer(bool reading_allowed);
    // WM_SERVICE_LISTING_READ: the listing, when it is one of the followed
    // computer read with no change of the program's own beside it.
    std::unique_ptr<std::vector<ServiceMatch>> take_listing(WPARAM computer, LPARAM listing);
    // The program wrote to the services: a listing being read now may have
    // been read before the write.
    void own_change_made() noexcept { ++own_changes_; }
    // Frees the listings still queued for the window (it is going away).
    void discard_queued();

  private:
    void plan(std::optional<std::chrono::milliseconds> delay);
    void start_reading();

    HWND window_;
    UINT_PTR timer_;
    std::shared_ptr<Computer> computer_;
    UpdatePacer pacer_{LISTING_UPDATE_PERIOD};
    std::stop_source reading_stop_;
    std::uint64_t own_changes_ = 0;
    std::uint64_t own_changes_at_read_ = 0;
};
