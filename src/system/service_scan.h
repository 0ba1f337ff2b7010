// The scan of the services key that fills the service table.
#pragma once

#include "system/computer_roots.h"

#include "core/service_listing.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// query: already trimmed and lower-cased; empty matches every service.
// Returns matches in enumeration order, or throws (never a partial list): the
// walk's policy for keys removed meanwhile (system/service_key_walk.h).
std::vector<ServiceMatch> scan_services(std::wstring_view query,
                                        const ComputerRoots& roots = local_roots());

// One open and six reads (Type and ObjectName among them) of the service key named key_name under
// services, a seventh (DelayedAutostart) for an automatic service; throws SystemError when the key
// cannot be opened.
ServiceValues read_service_values(HKEY services, std::wstring_view key_name);

// The scan as the window runs it; tests pass their own.
using ServiceScan = std::function<std::vector<ServiceMatch>(const std::wstring& query)>;
