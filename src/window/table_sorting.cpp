// Sorting the service table by a column: heading clicks and the re-sort after
// every refill.
#include "window/main_window.h"

void RegistryServiceEditor::sort_treeview_by_column(ServiceColumn column) {
    workspace_.sort().click(column);
    apply_sort();
}

void RegistryServiceEditor::sort_by(ServiceColumn column) {
    workspace_.sort().choose(column);
    apply_sort();
}

void RegistryServiceEditor::reverse_sort_order() {
    if (workspace_.sort().reverse())
        apply_sort();
}

// Orders the rows by the remembered column and direction, redraws the
// headings and says so in the log. Selection and cells stay as they are.
void RegistryServiceEditor::apply_sort() {
    const std::optional<ServiceColumn> column = workspace_.sort().column();
    if (!column)
        return;
    const std::vector<TableRow>& rows = tree_.rows();
    std::vector<std::wstring> cells;
    std::vector<std::uint64_t> row_ids;
    cells.reserve(rows.size());
    row_ids.reserve(rows.size());
    for (const TableRow& row : rows) {
        cells.push_back(row.cells[static_cast<size_t>(*column)]);
        row_ids.push_back(row.id);
    }
    tree_.reorder(workspace_.sort().order(cells, row_ids));
    update_column_headings();
    log(workspace_.sort().sorted_line(heading_label(*column)));
}

void RegistryServiceEditor::update_column_headings() {
    for (const auto& [column, label] : heading_labels)
        tree_.set_heading_text(column, workspace_.sort().heading_text(column, label));
    for (const auto& [column, label] : ADDED_COLUMN_HEADINGS)
        tree_.set_heading_text(column, workspace_.sort().heading_text(column, label));
}

void RegistryServiceEditor::toggle_added_column(ServiceColumn column) {
    AddedColumns columns = tree_.added_columns();
    columns.toggle(column);
    tree_.show_added_columns(columns, dpi_);
}
