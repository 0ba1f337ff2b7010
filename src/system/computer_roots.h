// Where one computer's registry and Service Control Manager are reached. The
// building blocks of a computer take these, so that none of them names this
// computer's own: LocalComputer gives local_roots(); a connection to another
// computer gives the roots it connected.
#pragma once

#include "handles/unique_resource.h"
#include "system/kept_service_manager.h"

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

struct ComputerRoots {
    HKEY local_machine = nullptr; // that computer's HKEY_LOCAL_MACHINE
    HKEY users = nullptr;         // that computer's HKEY_USERS
    // The name its Service Control Manager is opened with; empty: this computer.
    std::wstring manager_computer;
    // The roots only a computer's own processes reach (HKEY_CURRENT_USER,
    // HKEY_CLASSES_ROOT, HKEY_CURRENT_CONFIG) exist on this computer only.
    bool this_computer = true;
    // Where the computer keeps its manager's handle for the length of a
    // command; none: every call opens the manager for itself.
    KeptServiceManager* kept_manager = nullptr;
};

// This computer's roots; defined beside LocalComputer, the one place that
// names them.
const ComputerRoots& local_roots();

// The services key, opened with access (KEY_WOW64_64KEY added); throws SystemError.
unique_hkey open_services_key(const ComputerRoots& roots, REGSAM access);
// Calls visit with each service's name and its key, opened for reading its
// values, in the registry's order, by the one walk and its policy for a key
// removed meanwhile (system/service_key_walk.h): a key that cannot be opened
// is passed over. Throws SystemError when the services key cannot be opened
// or walked.
void for_each_service_key(const ComputerRoots& roots,
                          const std::function<void(const std::wstring& service, HKEY key)>& visit);
// One service's key under it; throws SystemError.
unique_hkey open_service_key(const ComputerRoots& roots, std::wstring_view service, REGSAM access);
// The Service Control Manager (the one kept for the command under way, if
// any); an empty handle when it cannot be opened (GetLastError says why), as
// OpenSCManagerW itself answers.
SharedScHandle open_service_manager(const ComputerRoots& roots, DWORD access);
// One service under that manager (the one the command opened last, when it is
// the same service with that access); empty when it cannot be opened
// (GetLastError says why), as OpenServiceW answers.
SharedScHandle open_service_of(const ComputerRoots& roots, SC_HANDLE manager,
                               std::wstring_view service, DWORD access);
