// The table's hover tip for a row's service: what the Service Control
// Manager says of it now, read through the computer.
#pragma once

#include "core/computer.h"

#include <optional>
#include <string>
#include <vector>

// A number a service's key holds (Start, DelayedAutostart) as Windows reads
// it: any numeric data but a big-endian DWORD; nothing when the value is
// missing, spells no number, or the key cannot be read. Never throws.
std::optional<WholeNumber> service_number(Computer& computer, const std::wstring& service,
                                          const std::wstring& value_name);
// The same for many services, in order, read in one go (Computer::read_values).
std::vector<std::optional<WholeNumber>> service_numbers(Computer& computer,
                                                        const std::vector<std::wstring>& services,
                                                        const std::wstring& value_name);

// The SCM state, a delayed or trigger start, and the start type the SCM uses
// when it is not the registry's; empty when none is known. Never throws for
// what cannot be read: that line is left out.
std::vector<std::wstring> service_tip_lines(Computer& computer, const std::wstring& service);
