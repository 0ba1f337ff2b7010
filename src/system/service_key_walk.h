// The one walk of the services key's direct subkeys, with the one policy for
// a key that is removed while the walk runs. Every reader of all services
// (the scan, the snapshot scan, the current start types, the dependencies)
// walks through it.
#pragma once

#include "core/snapshot_scan.h"
#include "handles/unique_resource.h"

#include <windows.h>

#include <optional>
#include <string_view>
#include <vector>

// The direct subkeys of services (an open services key), in enumeration order,
// with their last-write times: one RegEnumKeyExW call each (Microsoft Learn,
// "RegEnumKeyExW function"). The names are all read in one pass before any
// key is opened, so that a key removed while its callers read the others
// moves no index and costs no other key its place.
//
// The policy for a key that vanishes mid-walk:
// - removed during the pass itself: the subkeys are counted first
//   (RegQueryInfoKeyW) and the enumeration runs out before the count, so a
//   key still there may have been passed over; the whole walk fails
//   (SystemError), never a partial list. Any other failure of the
//   enumeration fails it too.
// - removed after the pass, before its caller opens it: open_walked_key gives
//   nothing and the caller leaves the key out without a report, as a walk
//   begun after the removal would have.
// - added during the walk: past the count, not listed.
std::vector<EnumeratedServiceKey> walk_service_keys(HKEY services);

// The walked subkey name of services, opened with access; nothing when it
// cannot be opened (removed since the walk, or refused).
std::optional<unique_hkey> open_walked_key(HKEY services, std::wstring_view name, REGSAM access);
