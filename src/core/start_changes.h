// What a command's changes do to services' start types, read off the
// changes alone: the services whose Start they write, the number each gets,
// the DelayedAutostart written along with it and the words for the start type.
#pragma once

#include "core/change_plan.h"
#include "core/service_facts.h"

#include <optional>
#include <string>
#include <vector>

// The services whose own Start a change writes, in the order of the changes.
std::vector<std::wstring> services_of_start_targets(const std::vector<ValueChange>& changes);

// The number each service's Start gets: `one_number` where the command gives
// one number to all, otherwise each change's own DWORD.
std::vector<StartChange> start_changes_of(const std::vector<ValueChange>& changes,
                                          const std::optional<WholeNumber>& one_number);

// The DelayedAutostart a start-type command writes along with Start.
std::optional<StoredValue> delayed_autostart_written(const std::vector<ValueChange>& changes);

// The start type a command gives, in the words of the start-type menu:
// "Disabled", "Automatic (Delayed Start)". One command gives every service
// the same start type, the delayed flag 1 included where set.
std::wstring start_type_words_of(const std::vector<ValueChange>& changes,
                                 const std::optional<WholeNumber>& number);
