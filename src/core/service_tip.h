// The table's hover tip for a row's service: what the Service Control
// Manager says of it now, read through the computer.
#pragma once

#include "core/computer.h"

#include <string>
#include <vector>

// The SCM state, a delayed or trigger start, and the start type the SCM uses
// when it is not the registry's; empty when none is known. Never throws for
// what cannot be read: that line is left out.
std::vector<std::wstring> service_tip_lines(Computer& computer, const std::wstring& service);
