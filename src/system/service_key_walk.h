// The one walk of the services key's direct subkeys, with the one policy for
// a key that is removed while the walk runs. Every reader of all services
// (the scan, the snapshot scan, the current start types, the dependency
// readers) walks through it.
#pragma once

#include "core/snapshot_scan.h"
#include "handles/unique_resource.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string_view>

// Calls visit with each direct subkey of services (an open services key) in
// enumeration order and its last-write time, one RegEnumKeyExW call each
// (Microsoft Learn, "RegEnumKeyExW function"), until visit returns false.
//
// The policy for a key that vanishes mid-walk: the subkeys are counted at the
// start (RegQueryInfoKeyW) and the walk enumerates that many.
// - A key removed while the walk runs moves the indices of the keys after it
//   (the function's page: subkeys are not ordered, a new one takes any index),
//   so a key still there may be passed over: the enumeration then runs out
//   before the count, and the whole walk fails with SystemError, never a
//   partial list. Any other failure of the enumeration fails it too.
// - A key listed that its caller then cannot open (open_walked_key gives
//   nothing: refused, or removed after the last enumeration) is left out
//   without a report.
// - A key added while the walk runs, past the count, is not visited.
void walk_service_keys(HKEY services,
                       const std::function<bool(const EnumeratedServiceKey&)>& visit);

// The walked subkey name of services, opened with access; nothing when it
// cannot be opened (refused, or removed since it was enumerated).
std::optional<unique_hkey> open_walked_key(HKEY services, std::wstring_view name, REGSAM access);
