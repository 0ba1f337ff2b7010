// The service table's sort without a window: which column and which way, what
// a heading click or a menu choice makes of it, the order it gives the rows,
// and the heading texts and log line that say so.
#pragma once

#include "core/sort_keys.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TableSort {
  public:
    // A heading click: the same column again turns the order round; another
    // column sorts by it ascending.
    void click(ServiceColumn column);
    // The View menu's "Sort by": ascending by the column, unless the table
    // is sorted by it already (then the direction stays).
    void choose(ServiceColumn column);
    // Turns the order round; false (and nothing changes) when the table is
    // not sorted.
    bool reverse();

    std::optional<ServiceColumn> column() const noexcept { return column_; }
    bool descending() const noexcept { return descending_; }

    // Positions of the rows in sorted order (order[i] = the current position
    // of the row for place i), from the cells of the sort column and the rows'
    // ids; empty when the table is not sorted.
    std::vector<std::size_t> order(const std::vector<std::wstring>& cells,
                                   const std::vector<std::uint64_t>& row_ids) const;
    // The heading's text: the label, with an arrow on the sort column.
    std::wstring heading_text(ServiceColumn column, std::wstring_view label) const;
    // "Sorted by {label} ascending." (or descending).
    std::wstring sorted_line(std::wstring_view label) const;

  private:
    std::optional<ServiceColumn> column_;
    bool descending_ = false;
};
