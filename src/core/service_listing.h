// The services as a listing sees them: what a search shows of each, and the
// memory that lets the next listing read again only the keys that changed.
#pragma once

#include "registry_data/start_types.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

inline constexpr int AUTOMATIC_START = 2;

struct ServiceMatch {
    std::wstring key;
    std::wstring display;
    std::optional<WholeNumber> start;
    std::wstring image;
    std::wstring description;
    // Read only with Start 2 (Automatic); it is what makes it delayed.
    std::optional<WholeNumber> delayed_autostart = {};
    // The Type value: whether the key is a service or a driver.
    std::optional<WholeNumber> type = {};
    std::wstring object_name = {}; // ObjectName: the account a service runs as
    // Windows' texts of display and description (core/windows_names.h), only
    // where they were asked for: the View menu's Windows' names, the console.
    std::optional<std::wstring> windows_display = {};
    std::optional<std::wstring> windows_description = {};
    bool operator==(const ServiceMatch&) const = default;
};

// The values the scan reads from each service key. DelayedAutostart is read
// only for an automatic service (Start 2): it changes nothing for any other.
// Type and ObjectName are read with the rest: View > Show tells services from
// drivers by Type, and the Type and Log On As columns show them.
struct ServiceValues {
    std::wstring display;
    std::wstring description;
    std::wstring image;
    std::optional<WholeNumber> start;
    std::optional<WholeNumber> delayed_autostart;
    std::optional<WholeNumber> type = {};
    std::wstring object_name = {};
    bool operator==(const ServiceValues&) const = default;
};

// Whether the service matches the query; search_text is a buffer reused
// across services.
bool service_matches(std::wstring_view query, std::wstring_view key_name,
                     const ServiceValues& values, std::wstring& search_text);

ServiceMatch service_match(std::wstring_view key_name, ServiceValues values);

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
    // order: the keys in the order the registry listed them (may be empty
    // when nobody needs it).
    explicit ServiceSnapshot(Entries entries, std::vector<std::wstring> order = {})
        : entries_(std::move(entries)), order_(std::move(order)) {}
    // Null when the key was not in the snapshot.
    std::shared_ptr<const SnapshotEntry> find(const std::wstring& key_name) const;
    size_t size() const noexcept { return entries_.size(); }
    const std::vector<std::wstring>& order() const noexcept { return order_; }

  private:
    Entries entries_;
    std::vector<std::wstring> order_;
};

struct SnapshotScanResult {
    std::vector<ServiceMatch> matches;
    std::shared_ptr<const ServiceSnapshot> snapshot;
    size_t keys_read = 0; // keys whose values this scan read from the registry
};
