// The start types every service has now, read with the fewest registry calls.
#pragma once

#include "system/computer_roots.h"

#include "core/start_type_file.h"
#include "system/service_snapshot.h"

#include <vector>

// Every service under the services key, in enumeration order. A service whose
// entry in `snapshot` (may be null) still holds costs only its place in the
// enumeration; any other costs one open and one read of Start, and one more
// of DelayedAutostart when it starts automatically. A service key that cannot
// be opened is left out, as the scan leaves it out. Throws SystemError when
// the services key cannot be read.
std::vector<CurrentStartType> read_current_start_types(const ServiceSnapshot* snapshot,
                                                       const ComputerRoots& roots = local_roots());

// The named services, in the order given and under the names given, each with
// its Start and DelayedAutostart (both always read, so that a comparison with
// a file is exact); a name with no service key here is left out. Throws
// SystemError when the services key cannot be opened.
std::vector<CurrentStartType> read_named_start_types(const std::vector<std::wstring>& services,
                                                     const ComputerRoots& roots = local_roots());
