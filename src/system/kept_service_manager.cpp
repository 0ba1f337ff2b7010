#include "system/kept_service_manager.h"

ServiceManagerHandle open_service_manager_once(const std::wstring& computer, DWORD access) {
    unique_sc_handle opened(
        OpenSCManagerW(computer.empty() ? nullptr : computer.c_str(), nullptr, access));
    const DWORD error = GetLastError();
    ServiceManagerHandle handle(std::make_shared<const unique_sc_handle>(std::move(opened)));
    SetLastError(error); // the caller reads why an open failed
    return handle;
}

ServiceManagerHandle KeptServiceManager::open(const std::wstring& computer, DWORD access) {
    std::unique_lock lock(mutex_);
    if (holds_ > 0)
        for (const Kept& kept : kept_)
            if (kept.access == access)
                return kept.handle;
    // Opened under the lock, so that two threads of one command never open
    // two connections.
    ++opens_;
    ServiceManagerHandle opened = open_service_manager_once(computer, access);
    const DWORD error = GetLastError();
    if (opened && holds_ > 0)
        kept_.push_back({access, opened});
    lock.unlock();
    SetLastError(error); // the caller reads why an open failed after the lock is gone
    return opened;
}

std::size_t KeptServiceManager::opens() const {
    const std::lock_guard lock(mutex_);
    return opens_;
}

void KeptServiceManager::begin_hold() {
    const std::lock_guard lock(mutex_);
    ++holds_;
}

void KeptServiceManager::end_hold() {
    std::vector<Kept> released;
    {
        const std::lock_guard lock(mutex_);
        if (--holds_ == 0)
            released.swap(kept_);
    }
    // Closed here, outside the lock: closing a connection may take a while.
}
