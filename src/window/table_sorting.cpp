// Sorting the service table by a column: heading clicks and the re-sort after
// every refill.
#include "window/main_window.h"

namespace {

constexpr std::wstring_view ASCENDING_ARROW = L" \u25B2";
constexpr std::wstring_view DESCENDING_ARROW = L" \u25BC";

size_t column_position(ServiceColumn column) {
    return static_cast<size_t>(column);
}

} // namespace

SortKey RegistryServiceEditor::get_sort_key(ServiceColumn column, std::wstring_view value) {
    return ::get_sort_key(column, value);
}

void RegistryServiceEditor::sort_treeview_by_column(ServiceColumn column) {
    if (sort_column_ == column) {
        sort_reverse_ = !sort_reverse_;
    } else {
        sort_column_ = column;
        sort_reverse_ = false;
    }
    apply_sort();
}

void RegistryServiceEditor::sort_by(ServiceColumn column) {
    if (sort_column_ != column) {
        sort_column_ = column;
        sort_reverse_ = false;
    }
    apply_sort();
}

void RegistryServiceEditor::reverse_sort_order() {
    if (!sort_column_)
        return;
    sort_reverse_ = !sort_reverse_;
    apply_sort();
}

// Orders the rows by the remembered column and direction, redraws the
// headings and says so in the log. Selection and cells stay as they are.
void RegistryServiceEditor::apply_sort() {
    if (!sort_column_)
        return;
    ServiceColumn column = *sort_column_;
    const std::vector<TableRow>& rows = tree_.rows();
    std::vector<SortKey> keys;
    std::vector<std::uint64_t> row_ids;
    keys.reserve(rows.size());
    row_ids.reserve(rows.size());
    for (const TableRow& row : rows) {
        keys.push_back(get_sort_key(column, row.cells[column_position(column)]));
        row_ids.push_back(row.id);
    }
    tree_.reorder(sorted_row_order(keys, row_ids, sort_reverse_));
    update_column_headings();
    log(L"Sorted by " + std::wstring(heading_label(column)) + L" " +
        (sort_reverse_ ? L"descending" : L"ascending") + L".");
}

void RegistryServiceEditor::update_column_headings() {
    for (const auto& [column, label] : heading_labels) {
        std::wstring text(label);
        if (sort_column_ == column)
            text += sort_reverse_ ? DESCENDING_ARROW : ASCENDING_ARROW;
        tree_.set_heading_text(column, text);
    }
}
