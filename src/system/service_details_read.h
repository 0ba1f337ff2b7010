// One service's properties read from a computer: its key's values, one pass
// over the services key for what depends on what, and the Service Control
// Manager's answer for its state and process id.
#pragma once

#include "system/computer_roots.h"

#include "core/service_details.h"

#include <optional>
#include <string_view>

// Nothing when the service has no key (or the name cannot be one: empty, or
// holding a backslash). Throws SystemError when the key or the services key
// cannot be read. A manager that does not answer leaves state and process id
// empty: the registry's facts are still worth showing.
std::optional<ServiceDetails> read_service_details(std::wstring_view service,
                                                   const ComputerRoots& roots);
