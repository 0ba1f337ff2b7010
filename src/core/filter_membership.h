// Which services join or leave a filtered table when their start type, state
// or kind changed since it was listed: a service set to Disabled elsewhere
// joins a table that shows the disabled ones, one set back to Automatic
// leaves it. The window's follower of changes made elsewhere and its Status
// refresh both ask this, so that the table never keeps a row its filter
// refuses nor misses one it lets through.
#pragma once

#include "core/service_filter.h"

#include <optional>
#include <string>
#include <vector>

// What the filter judges of one found service, as it is now.
struct FilteredFacts {
    std::wstring key;
    std::optional<WholeNumber> start;
    std::optional<unsigned long> state;
    std::optional<WholeNumber> type;
};

struct MembershipChange {
    std::vector<std::wstring> joining; // found, let through now, not listed: in found order
    std::vector<std::wstring> leaving; // listed, refused now (or no longer found): in listed order
    bool any() const noexcept { return !joining.empty() || !leaving.empty(); }
    bool operator==(const MembershipChange&) const = default;
};

// listed: the keys the table lists now; found: every service the last search
// found, as it is now. Keys compare as registry names (letter case aside).
MembershipChange membership_change(const ServiceFilter& filter,
                                   const std::vector<std::wstring>& listed,
                                   const std::vector<FilteredFacts>& found);
