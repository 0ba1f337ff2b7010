// The scan of the services key that fills the service table.
#pragma once

#include "registry/start_types.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ServiceMatch {
    std::wstring key;
    std::wstring display;
    std::optional<WholeNumber> start;
    std::wstring image;
    std::wstring description;
    bool operator==(const ServiceMatch&) const = default;
};

// query: already trimmed and lower-cased; empty matches every service.
// Returns matches in enumeration order, or throws (never a partial list).
std::vector<ServiceMatch> scan_services(std::wstring_view query);

// The scan as the window runs it; tests pass their own.
using ServiceScan = std::function<std::vector<ServiceMatch>(const std::wstring& query)>;
