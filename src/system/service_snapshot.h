// The scan of the services key with a memory: the values read from each
// service key are kept, with the key's last-write time, in an immutable
// snapshot; the next scan reads again only the keys whose time moved, that
// are new, or whose entry was read too soon after a write to be trusted.
#pragma once

#include "system/computer_roots.h"

#include "core/service_listing.h"
#include "system/service_scan.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The matches scan_services(query) gives, in the same order, reading only what
// `previous` (may be null) cannot vouch for; also the snapshot for the next
// scan. Checks `stop` between services and gives nothing once it is requested.
// Throws like scan_services (never a partial list).
std::optional<SnapshotScanResult>
scan_services_since(std::wstring_view query, std::shared_ptr<const ServiceSnapshot> previous,
                    std::stop_token stop = {}, const ComputerRoots& roots = local_roots());

// The matches the scan that made `snapshot` would give for query, in the
// same order, from memory alone: for a snapshot known to be current. Nothing
// once `stop` is requested.
std::optional<std::vector<ServiceMatch>> matches_in_snapshot(const ServiceSnapshot& snapshot,
                                                             std::wstring_view query,
                                                             std::stop_token stop = {});

// The snapshot scan as the window runs it.
using SnapshotServiceScan = std::function<std::optional<SnapshotScanResult>(
    const std::wstring& query, std::shared_ptr<const ServiceSnapshot> previous,
    std::stop_token stop)>;
