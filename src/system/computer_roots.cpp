#include "system/computer_roots.h"

#include "system/registry_access.h"

unique_hkey open_services_key(const ComputerRoots& roots, REGSAM access) {
    return open_registry_key(roots.local_machine, SERVICES_PATH, access);
}

unique_hkey open_service_key(const ComputerRoots& roots, std::wstring_view service, REGSAM access) {
    return open_registry_key(roots.local_machine,
                             std::wstring(SERVICES_PATH) + L"\\" + std::wstring(service), access);
}

unique_sc_handle open_service_manager(const ComputerRoots& roots, DWORD access) {
    const wchar_t* computer =
        roots.manager_computer.empty() ? nullptr : roots.manager_computer.c_str();
    return unique_sc_handle(OpenSCManagerW(computer, nullptr, access));
}
