// What Windows itself records about a service whose start type is about to
// change: the reasons, in plain words, why the change may harm the machine.
// The guard only reads; the user decides whether the write goes ahead.
#pragma once

#include "system/computer_roots.h"

#include "core/change_texts.h"
#include "core/service_facts.h"
#include "registry_data/registry_path.h"
#include "registry_data/start_types.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KeptRegistryKeys;

inline constexpr std::wstring_view SAFE_BOOT_MINIMAL_PATH =
    L"SYSTEM\\CurrentControlSet\\Control\\SafeBoot\\Minimal";

// The service key name when path and value name address the Start value of a
// key directly under HKLM\SYSTEM\CurrentControlSet\Services; nothing otherwise
// (an invalid path included). ends as normalize_registry_path takes it.
std::optional<std::wstring> service_of_start_value(std::wstring_view path_text,
                                                   std::wstring_view value_name,
                                                   PathEnds ends = PathEnds::trimmed);

// The warnings for every change whose new value differs from the service's
// current Start; services without a reason are left out. One read of a
// handful of values per service, and one pass over the services key for the
// dependents of all of them together. With kept, the values are read through
// the keys the command keeps open.
std::vector<ServiceWarning> service_guard_warnings(const std::vector<StartChange>& changes,
                                                   const ComputerRoots& roots = local_roots(),
                                                   KeptRegistryKeys* kept = nullptr);

// For each service, in order: that other services depend on it (by name or
// through its group), in the guard's words; nothing when none does. One pass
// over the services key for all of them.
std::vector<std::optional<ServiceWarning>>
service_dependents_warnings(const std::vector<std::wstring>& services,
                            const ComputerRoots& roots = local_roots());
