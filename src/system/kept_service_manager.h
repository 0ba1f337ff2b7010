// The Service Control Manager's handle, opened once for the length of one
// command instead of once for every call. OpenSCManagerW "establishes a
// connection to the service control manager on the specified computer": under
// Wine each open is a new connection to the manager's process, and to another
// computer a new network connection, which made each service of a batch cost
// several opens. The handle is valid for the whole process and until
// CloseServiceHandle (Microsoft Learn, "OpenSCManagerW function (winsvc.h)",
// "CloseServiceHandle function (winsvc.h)"), so the calls of one command,
// on whichever thread, may share it.
#pragma once

#include "handles/unique_resource.h"

#include <windows.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The manager's handle (or a service's) as open_service_manager gives it:
// opened for this call alone, or shared with the rest of a command. Closed
// when the last holder lets go, so a call still working when its command ends
// keeps a valid handle.
class SharedScHandle {
  public:
    SharedScHandle() = default;
    explicit SharedScHandle(std::shared_ptr<const unique_sc_handle> handle)
        : handle_(std::move(handle)) {}

    SC_HANDLE get() const noexcept { return handle_ ? handle_->get() : nullptr; }
    explicit operator bool() const noexcept { return get() != nullptr; }

  private:
    std::shared_ptr<const unique_sc_handle> handle_;
};

// The manager of `computer` (empty: this computer) opened for one call; empty
// when it cannot be opened, with GetLastError saying why.
SharedScHandle open_service_manager_once(const std::wstring& computer, DWORD access);

// One computer's manager handles, kept while a command holds them: usually
// one, opened for connecting and listing together; another only for a call
// that needs more rights than the kept one has.
class KeptServiceManager {
    static void end_hold_of(KeptServiceManager* kept) noexcept { kept->end_hold(); }

  public:
    // Keeps the handles opened meanwhile until the last hold ends.
    using Hold = unique_resource<KeptServiceManager*, &KeptServiceManager::end_hold_of,
                                 resource_detail::null<KeptServiceManager*>>;

    KeptServiceManager() = default;
    KeptServiceManager(const KeptServiceManager&) = delete;
    KeptServiceManager& operator=(const KeptServiceManager&) = delete;

    Hold hold() {
        begin_hold();
        return Hold(this);
    }

    // The manager of `computer` (empty: this computer) with `access`: the one
    // kept when a hold lives and one was opened, a new one otherwise. Empty
    // when it cannot be opened, with GetLastError saying why, as
    // OpenSCManagerW itself answers.
    SharedScHandle open(const std::wstring& computer, DWORD access);

    // The service `name` under `manager` with `access`: the one opened last
    // when it is the same service with at least that access and a hold
    // lives (a change and its read back open the service once), a new one
    // otherwise. Empty when it cannot be opened, with GetLastError saying why.
    SharedScHandle open_service(SC_HANDLE manager, const std::wstring& name, DWORD access);

    // How many times the manager was opened through this object: what a test
    // counts to see a command open it once.
    std::size_t opens() const;

  private:
    void begin_hold();
    void end_hold();

    struct Kept {
        DWORD access;
        SharedScHandle handle;
    };

    mutable std::mutex mutex_;
    std::size_t holds_ = 0;
    std::size_t opens_ = 0;
    std::vector<Kept> kept_;
    struct KeptService {
        SC_HANDLE manager = nullptr;
        std::wstring name;
        DWORD access = 0;
        SharedScHandle handle;
    };
    KeptService last_service_;
};
