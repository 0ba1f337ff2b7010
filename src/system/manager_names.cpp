#include "system/manager_names.h"

#include "handles/unique_resource.h"
#include "registry_data/errors.h"
#include "system/service_control.h"
#include "system/system_error.h"

#include <algorithm>
#include <vector>

// EnumServicesStatusExW gives each service's display name as the computer
// whose manager answers resolves it (Microsoft Learn, "EnumServicesStatusExW
// function", "ENUM_SERVICE_STATUS_PROCESSW structure").
RegistryNameMap<std::wstring> manager_display_names(const ComputerRoots& roots) {
    const SharedScHandle manager = open_service_manager(roots, SC_MANAGER_ENUMERATE_SERVICE);
    if (!manager)
        throw_system_error(GetLastError(), L"Could not open the Service Control Manager");
    RegistryNameMap<std::wstring> names;
    for_each_listed_service(manager.get(), [&](const ENUM_SERVICE_STATUS_PROCESSW& service) {
        if (service.lpDisplayName)
            names[service.lpServiceName] = service.lpDisplayName;
    });
    return names;
}

// QueryServiceConfig2W with SERVICE_CONFIG_DESCRIPTION: the description as
// that computer resolves it (Microsoft Learn, "QueryServiceConfig2W
// function", "SERVICE_DESCRIPTIONW structure").
std::optional<std::wstring> manager_description(const ComputerRoots& roots,
                                                const std::wstring& service) {
    const SharedScHandle manager = open_service_manager(roots, SC_MANAGER_CONNECT);
    if (!manager)
        return std::nullopt;
    const unique_sc_handle handle(
        OpenServiceW(manager.get(), service.c_str(), SERVICE_QUERY_CONFIG));
    if (!handle)
        return std::nullopt;
    DWORD needed = 0;
    QueryServiceConfig2W(handle.get(), SERVICE_CONFIG_DESCRIPTION, nullptr, 0, &needed);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < sizeof(SERVICE_DESCRIPTIONW))
        return std::nullopt;
    std::vector<BYTE> buffer(needed);
    if (!QueryServiceConfig2W(handle.get(), SERVICE_CONFIG_DESCRIPTION, buffer.data(), needed,
                              &needed))
        return std::nullopt;
    const auto* description = reinterpret_cast<const SERVICE_DESCRIPTIONW*>(buffer.data());
    if (!description->lpDescription)
        return std::nullopt;
    return std::wstring(description->lpDescription);
}

std::optional<std::wstring> ManagerNameSource::text_of(const StoredText& stored) {
    if (stored.value_name == L"Description")
        return manager_description(roots_, stored.service);
    std::lock_guard lock(mutex_);
    if (!display_names_) {
        try {
            display_names_ = manager_display_names(roots_);
        } catch (const std::exception&) {
            return std::nullopt; // asked again for the next reference
        }
    }
    const auto found = display_names_->find(stored.service);
    if (found == display_names_->end() || found->second == stored.text)
        return std::nullopt;
    return found->second;
}
