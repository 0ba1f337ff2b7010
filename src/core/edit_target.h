// The value editor's target without a window: the path and value name as the
// fields hold them, where a path that a table selection put there, unchanged
// since, is that service's key exactly (letter for letter, spaces and all).
#pragma once

#include "core/service_listing.h"
#include "registry_data/value_target.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Whether the target's path is the key of one of these services (its value
// name aside); false for an empty path.
bool names_key_of_any(const ValueTarget& target, const std::vector<ServiceMatch>& services);

class EditTarget {
  public:
    // The table's topmost selected row is now `row` (its table id; nothing:
    // none). False when it is the row read last: clicking the selected row
    // again, or type-ahead landing on it, changes nothing.
    bool select_row(std::optional<std::uint64_t> row);
    // A selection of this service writes its key's path into the path field:
    // returns that path.
    const std::wstring& select_service(const std::wstring& key);
    // What the fields name now.
    ValueTarget target(const std::wstring& path, const std::wstring& name) const;

  private:
    std::optional<std::uint64_t> row_read_;
    std::wstring selection_path_; // the path text the last table selection wrote
};
