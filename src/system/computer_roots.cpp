#include "system/computer_roots.h"

#include "system/registry_access.h"
#include "system/service_key_walk.h"

unique_hkey open_services_key(const ComputerRoots& roots, REGSAM access) {
    return open_registry_key(roots.local_machine, SERVICES_PATH, access);
}

void for_each_service_key(const ComputerRoots& roots,
                          const std::function<void(const std::wstring& service, HKEY key)>& visit) {
    const unique_hkey services = open_services_key(roots, KEY_READ);
    std::wstring service;
    walk_service_keys(services.get(), [&](const EnumeratedServiceKey& walked) {
        service.assign(walked.name);
        if (const std::optional<unique_hkey> key =
                open_walked_key(services.get(), service, KEY_QUERY_VALUE))
            visit(service, key->get());
        return true;
    });
}

unique_hkey open_service_key(const ComputerRoots& roots, std::wstring_view service, REGSAM access) {
    return open_registry_key(roots.local_machine,
                             std::wstring(SERVICES_PATH) + L"\\" + std::wstring(service), access);
}

SharedScHandle open_service_manager(const ComputerRoots& roots, DWORD access) {
    if (roots.kept_manager)
        return roots.kept_manager->open(roots.manager_computer, access);
    return open_service_manager_once(roots.manager_computer, access);
}

SharedScHandle open_service_of(const ComputerRoots& roots, SC_HANDLE manager,
                               std::wstring_view service, DWORD access) {
    const std::wstring name(service);
    if (roots.kept_manager)
        return roots.kept_manager->open_service(manager, name, access);
    unique_sc_handle opened(OpenServiceW(manager, name.c_str(), access));
    const DWORD error = GetLastError();
    SharedScHandle handle(std::make_shared<const unique_sc_handle>(std::move(opened)));
    SetLastError(error);
    return handle;
}
