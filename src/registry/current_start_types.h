// The start types this computer holds now: Start and DelayedAutostart of
// service keys, read straight from the services key.
#pragma once

#include "core/start_type_file.h"

#include <string>
#include <vector>

// Every service key, in enumeration order. A key that cannot be opened is
// passed over; throws SystemError when the services key cannot be listed.
std::vector<CurrentStartType> read_all_current_start_types();

// The named services, in the order given, under the names given; a name with
// no service key here is left out. Throws SystemError on failures
// other than a missing key.
std::vector<CurrentStartType> read_current_start_types(const std::vector<std::wstring>& services);
