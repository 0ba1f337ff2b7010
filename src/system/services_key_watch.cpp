#include "system/services_key_watch.h"

#include "system/system_error.h"

namespace {

constexpr DWORD WATCHED_CHANGES = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET;

bool arm(HKEY key, HANDLE event) {
    return RegNotifyChangeKeyValue(key, TRUE, WATCHED_CHANGES, event, TRUE) == ERROR_SUCCESS;
}

unique_kernel_handle new_event(BOOL manual_reset) {
    unique_kernel_handle event(CreateEventW(nullptr, manual_reset, FALSE, nullptr));
    if (!event)
        throw_system_error(static_cast<LONG>(GetLastError()));
    return event;
}

} // namespace

ServicesKeyWatch::ServicesKeyWatch(const ComputerRoots& roots, std::function<void()> changed)
    : changed_(std::move(changed)), fired_(new_event(TRUE)), stop_(new_event(TRUE)),
      started_(new_event(TRUE)), thread_(&ServicesKeyWatch::watch, this, roots) {
    // The first registration is in place (or has failed) before the
    // constructor returns, so that a read made right after is covered.
    WaitForSingleObject(started_.get(), INFINITE);
}

ServicesKeyWatch::~ServicesKeyWatch() {
    SetEvent(stop_.get());
    thread_.join();
}

void ServicesKeyWatch::watch(ComputerRoots roots) {
    unique_hkey key;
    try {
        key = open_services_key(roots, KEY_NOTIFY);
    } catch (...) {
        SetEvent(started_.get());
        return; // never armed: listings read the key as they always did
    }
    armed_ = arm(key.get(), fired_.get());
    SetEvent(started_.get());
    while (armed_) {
        const HANDLE events[] = {fired_.get(), stop_.get()};
        if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0)
            break;
        // The count is odd from before the event is reset until the watch is
        // armed again, so no mark is given while a change could slip by
        // unseen; and armed again before anyone hears of this change.
        ++changes_;
        ResetEvent(fired_.get());
        armed_ = arm(key.get(), fired_.get());
        ++changes_;
        changed_();
    }
    armed_ = false;
}

// The event is looked at before the count: seen reset, it was reset after
// the count went odd, so a count read afterwards has moved.
std::optional<std::uint64_t> ServicesKeyWatch::quiet_mark() const noexcept {
    if (!armed_ || WaitForSingleObject(fired_.get(), 0) != WAIT_TIMEOUT)
        return std::nullopt;
    const std::uint64_t changes = changes_.load();
    if (changes % 2 != 0 || !armed_)
        return std::nullopt;
    return changes;
}
