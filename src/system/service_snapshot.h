// The scan of the services key with a memory: the values read from each
// service key are kept, with the key's last-write time, in an immutable
// snapshot; the next scan reads again only the keys whose time moved, that
// are new, or whose entry was read too soon after a write to be trusted.
#pragma once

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

// Registry times in 100-nanosecond ticks (FILETIME).
inline constexpr std::uint64_t TICKS_PER_SECOND = 10'000'000;
// A key written less than this before it was read may have been written again
// within the same tick of the registry's clock, leaving its time unchanged.
inline constexpr std::uint64_t UNTRUSTED_WRITE_AGE = 2 * TICKS_PER_SECOND;

// One service's values as read, with the key's last-write time seen in the
// same enumeration and the moment just before the read.
struct SnapshotEntry {
    std::uint64_t last_write = 0;
    std::uint64_t read_at = 0;
    ServiceValues values;
    bool trusted() const noexcept { return read_at >= last_write + UNTRUSTED_WRITE_AGE; }
    // Whether the entry still gives the key's values, the key now having this last-write time.
    bool holds_at(std::uint64_t key_last_write) const noexcept {
        return last_write == key_last_write && trusted();
    }
};

class ServiceSnapshot {
  public:
    using Entries = std::unordered_map<std::wstring, std::shared_ptr<const SnapshotEntry>>;
    explicit ServiceSnapshot(Entries entries) : entries_(std::move(entries)) {}
    // Null when the key was not in the snapshot.
    std::shared_ptr<const SnapshotEntry> find(const std::wstring& key_name) const;
    size_t size() const noexcept { return entries_.size(); }

  private:
    Entries entries_;
};

struct SnapshotScanResult {
    std::vector<ServiceMatch> matches;
    std::shared_ptr<const ServiceSnapshot> snapshot;
    size_t keys_read = 0; // keys whose values this scan read from the registry
};

// The matches scan_services(query) gives, in the same order, reading only what
// `previous` (may be null) cannot vouch for; also the snapshot for the next
// scan. Checks `stop` between services and gives nothing once it is requested.
// Throws like scan_services (never a partial list).
std::optional<SnapshotScanResult>
scan_services_since(std::wstring_view query, std::shared_ptr<const ServiceSnapshot> previous,
                    std::stop_token stop = {});

// The snapshot scan as the window runs it.
using SnapshotServiceScan = std::function<std::optional<SnapshotScanResult>(
    const std::wstring& query, std::shared_ptr<const ServiceSnapshot> previous,
    std::stop_token stop)>;
