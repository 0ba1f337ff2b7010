// Handles the table following changes made elsewhere: the watch, the pacing and the listing read.
#include "window/service_changes_follower.h"

#include "registry_data/errors.h"

#include <algorithm>
#include <thread>

namespace {

using Listing = std::vector<ServiceMatch>;

// Runs on a thread of its own: one listing of every service (with the key
// followed, only the services whose keys changed are read again).
void read_and_post(HWND window, std::shared_ptr<Computer> computer, std::stop_token stop) {
    std::unique_ptr<Listing> listing;
    try {
        if (std::optional<Listing> read = computer->find_services(L"", stop))
            listing = std::make_unique<Listing>(std::move(*read));
    } catch (...) {
        // Unreadable now: posted empty, the rows keep what they show.
    }
    if (PostMessageW(window, WM_SERVICE_LISTING_READ, reinterpret_cast<WPARAM>(computer.get()),
                     reinterpret_cast<LPARAM>(listing.get())))
        listing.release();
}

UINT timer_milliseconds(std::chrono::milliseconds delay) {
    return static_cast<UINT>(std::max<long long>(delay.count(), USER_TIMER_MINIMUM));
}

} // namespace

ServiceChangesFollower::ServiceChangesFollower(HWND window, UINT_PTR timer)
    : window_(window), timer_(timer) {}

ServiceChangesFollower::~ServiceChangesFollower() {
    stop();
}

bool ServiceChangesFollower::follow(std::shared_ptr<Computer> computer) {
    stop();
    HWND window = window_;
    const bool followed = computer->follow_service_changes(
        [window] { PostMessageW(window, WM_SERVICES_CHANGED, 0, 0); });
    if (followed)
        computer_ = std::move(computer);
    return followed;
}

void ServiceChangesFollower::stop() {
    if (computer_)
        computer_->stop_following_service_changes();
    computer_.reset();
    reading_stop_.request_stop();
    reading_stop_ = std::stop_source();
    pacer_.reset();
    KillTimer(window_, timer_);
}

void ServiceChangesFollower::on_changed() {
    if (computer_)
        plan(pacer_.changed(UpdatePacer::Clock::now()));
}

void ServiceChangesFollower::on_timer(bool reading_allowed) {
    KillTimer(window_, timer_);
    if (!computer_)
        return;
    if (!reading_allowed) {
        SetTimer(window_, timer_, timer_milliseconds(LISTING_UPDATE_PERIOD), nullptr);
        return;
    }
    if (pacer_.due(UpdatePacer::Clock::now()))
        start_reading();
}

std::unique_ptr<std::vector<ServiceMatch>> ServiceChangesFollower::take_listing(WPARAM computer,
                                                                                LPARAM listing) {
    std::unique_ptr<Listing> read(reinterpret_cast<Listing*>(listing));
    if (!computer_ || reinterpret_cast<Computer*>(computer) != computer_.get())
        return nullptr; // of a computer no longer followed
    const auto now = UpdatePacer::Clock::now();
    if (own_changes_ != own_changes_at_read_) {
        pacer_.changed(now); // read again after the program's own write
        read.reset();
    }
    plan(pacer_.ended(now));
    return read;
}

void ServiceChangesFollower::discard_queued() {
    MSG message;
    while (PeekMessageW(&message, window_, WM_SERVICE_LISTING_READ, WM_SERVICE_LISTING_READ,
                        PM_REMOVE))
        std::unique_ptr<Listing> unwanted(reinterpret_cast<Listing*>(message.lParam));
}

void ServiceChangesFollower::plan(std::optional<std::chrono::milliseconds> delay) {
    if (delay)
        SetTimer(window_, timer_, timer_milliseconds(*delay), nullptr);
}

void ServiceChangesFollower::start_reading() {
    own_changes_at_read_ = own_changes_;
    try {
        std::thread(read_and_post, window_, computer_, reading_stop_.get_token()).detach();
    } catch (...) {
        // No thread now: the next change tries again.
        pacer_.ended(UpdatePacer::Clock::now());
    }
}
