#include "core/table_sort.h"

namespace {

constexpr std::wstring_view ASCENDING_ARROW = L" \u25B2";
constexpr std::wstring_view DESCENDING_ARROW = L" \u25BC";

} // namespace

void TableSort::click(ServiceColumn column) {
    descending_ = column_ == column && !descending_;
    column_ = column;
}

void TableSort::choose(ServiceColumn column) {
    if (column_ == column)
        return;
    column_ = column;
    descending_ = false;
}

bool TableSort::reverse() {
    if (!column_)
        return false;
    descending_ = !descending_;
    return true;
}

std::vector<std::size_t> TableSort::order(const std::vector<std::wstring>& cells,
                                          const std::vector<std::uint64_t>& row_ids) const {
    if (!column_)
        return {};
    std::vector<SortKey> keys;
    keys.reserve(cells.size());
    for (const std::wstring& cell : cells)
        keys.push_back(get_sort_key(*column_, cell));
    return sorted_row_order(keys, row_ids, descending_);
}

std::wstring TableSort::heading_text(ServiceColumn column, std::wstring_view label) const {
    std::wstring text(label);
    if (column_ == column)
        text += descending_ ? DESCENDING_ARROW : ASCENDING_ARROW;
    return text;
}

std::wstring TableSort::sorted_line(std::wstring_view label) const {
    return L"Sorted by " + std::wstring(label) + L" " +
           (descending_ ? L"descending" : L"ascending") + L".";
}
