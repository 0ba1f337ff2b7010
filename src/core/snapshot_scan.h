// The listing of the services key with a memory, apart from how the key is
// read: which service keys a scan reads again given what the last snapshot
// holds. The registry's last-write time of a key moves when the key or one
// of its own values is written (Microsoft Learn, "RegQueryInfoKeyW function",
// lpftLastWriteTime; "RegEnumKeyExW function" gives the same time per
// subkey), not when something deeper under it is: a value Windows writes
// under Services\bam\State\UserSettings\<SID> moves the time of that SID key
// only. The listing shows only a service key's own values, so a key whose
// time stayed still holds what the snapshot read, and only keys whose time
// moved, new keys and entries read too soon after their write are read.
#pragma once

#include "core/service_listing.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// One direct subkey of the services key as its enumeration gives it.
struct EnumeratedServiceKey {
    std::wstring_view name; // valid during the visit that is given it
    std::uint64_t last_write = 0;
};

// The services key as a scan reads it: the registry on Windows, memory in tests.
class ServiceKeySource {
  public:
    virtual ~ServiceKeySource() = default;
    // Calls visit with each direct subkey in enumeration order and its
    // last-write time (one call each), until visit returns false; throws
    // AppError, which fails the whole scan (never a partial list).
    virtual void walk_keys(const std::function<bool(const EnumeratedServiceKey&)>& visit) = 0;
    // The values the listing shows of this service key; nothing when the key
    // cannot be read (it is left out of the listing, without a report).
    virtual std::optional<ServiceValues> read_values(const std::wstring& key_name) = 0;
    // The registry's clock now, in the ticks of last_write.
    virtual std::uint64_t now() = 0;
};

// The matches a full read of every key would give for query (already trimmed
// and lower-cased), in enumeration order, reading values only of the keys
// `previous` (may be null) cannot vouch for; with the snapshot for the next
// scan and the number of keys read. Nothing once `stop` is requested.
std::optional<SnapshotScanResult>
scan_with_snapshot(ServiceKeySource& source, std::wstring_view query,
                   std::shared_ptr<const ServiceSnapshot> previous, std::stop_token stop = {});
