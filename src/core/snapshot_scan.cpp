#include "core/snapshot_scan.h"

#include <unordered_map>
#include <vector>

namespace {

bool still_holds(const SnapshotEntry* entry, std::uint64_t last_write) {
    return entry && entry->holds_at(last_write);
}

} // namespace

std::optional<SnapshotScanResult>
scan_with_snapshot(ServiceKeySource& source, std::wstring_view query,
                   std::shared_ptr<const ServiceSnapshot> previous, std::stop_token stop) {
    SnapshotScanResult result;
    ServiceSnapshot::Entries entries;
    std::vector<std::wstring> order;
    std::wstring key_name;
    std::wstring search_text;
    bool stopped = false;
    source.walk_keys([&](const EnumeratedServiceKey& key) {
        if (stop.stop_requested()) {
            stopped = true;
            return false;
        }
        key_name.assign(key.name);
        std::shared_ptr<const SnapshotEntry> entry = previous ? previous->find(key_name) : nullptr;
        if (!still_holds(entry.get(), key.last_write)) {
            // Taken before the read: a write during the read makes the entry untrusted.
            const std::uint64_t read_at = source.now();
            std::optional<ServiceValues> values = source.read_values(key_name);
            if (!values)
                return true; // left out, and not kept
            entry = std::make_shared<const SnapshotEntry>(
                SnapshotEntry{key.last_write, read_at, std::move(*values)});
            ++result.keys_read;
        }
        if (service_matches(query, key_name, entry->values, search_text))
            result.matches.push_back(service_match(key_name, entry->values));
        order.push_back(key_name);
        entries.emplace(key_name, std::move(entry));
        return true;
    });
    if (stopped)
        return std::nullopt;
    result.snapshot = std::make_shared<const ServiceSnapshot>(std::move(entries), std::move(order));
    return result;
}
