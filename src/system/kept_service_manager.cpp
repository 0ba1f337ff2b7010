#include "system/kept_service_manager.h"

SharedScHandle open_service_manager_once(const std::wstring& computer, DWORD access) {
    unique_sc_handle opened(
        OpenSCManagerW(computer.empty() ? nullptr : computer.c_str(), nullptr, access));
    const DWORD error = GetLastError();
    SharedScHandle handle(std::make_shared<const unique_sc_handle>(std::move(opened)));
    SetLastError(error); // the caller reads why an open failed
    return handle;
}

SharedScHandle KeptServiceManager::open(const std::wstring& computer, DWORD access) {
    std::unique_lock lock(mutex_);
    if (holds_ == 0) {
        ++opens_;
        return open_service_manager_once(computer, access);
    }
    for (const Kept& kept : kept_)
        if ((kept.access & access) == access)
            return kept.handle;
    // Opened under the lock, so that two threads of one command never open
    // two connections. A command both connects (to open services) and lists
    // every service's state: the one handle is asked for both, rights any
    // signed-in account holds (Microsoft Learn, "Service Security and Access
    // Rights"); where even that is refused, for exactly what the call needs.
    const DWORD usual = access | SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE;
    ++opens_;
    DWORD granted = usual;
    SharedScHandle opened = open_service_manager_once(computer, usual);
    if (!opened && GetLastError() == ERROR_ACCESS_DENIED && usual != access) {
        ++opens_;
        granted = access;
        opened = open_service_manager_once(computer, access);
    }
    const DWORD error = GetLastError();
    if (opened)
        kept_.push_back({granted, opened});
    lock.unlock();
    SetLastError(error); // the caller reads why an open failed after the lock is gone
    return opened;
}

SharedScHandle KeptServiceManager::open_service(SC_HANDLE manager, const std::wstring& name,
                                                DWORD access) {
    std::unique_lock lock(mutex_);
    const KeptService& last = last_service_;
    if (holds_ > 0 && last.handle && last.manager == manager && last.name == name &&
        (last.access & access) == access)
        return last.handle;
    unique_sc_handle opened(OpenServiceW(manager, name.c_str(), access));
    const DWORD error = GetLastError();
    SharedScHandle handle(std::make_shared<const unique_sc_handle>(std::move(opened)));
    if (handle && holds_ > 0)
        last_service_ = KeptService{manager, name, access, handle};
    lock.unlock();
    SetLastError(error);
    return handle;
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
        if (--holds_ == 0) {
            released.swap(kept_);
            last_service_ = KeptService{};
        }
    }
    // Closed here, outside the lock: closing a connection may take a while.
}
