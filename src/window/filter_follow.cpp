// The filtered table following its services: a row joins or leaves as a
// change made elsewhere, or the Service Control Manager's state, moves the
// service into or out of what View > Show lets through.
#include "window/main_window.h"

#include "text/registry_name.h"

#include <unordered_set>

void RegistryServiceEditor::keep_rows_to_filter() {
    const std::vector<TableRow>& rows = tree_.rows();
    std::vector<std::wstring> listed;
    listed.reserve(rows.size());
    for (const TableRow& row : rows)
        listed.push_back(row.cells[0]);
    if (!workspace_.listing_follows_filter(listed))
        return;

    std::unordered_set<std::wstring> selected;
    for (std::size_t position : tree_.selected_positions())
        selected.insert(registry_name_key(rows[position].cells[0]));
    list_found_services();
    apply_sort();
    std::vector<std::size_t> reselected;
    for (std::size_t position = 0; position < tree_.rows().size(); ++position)
        if (selected.contains(registry_name_key(tree_.rows()[position].cells[0])))
            reselected.push_back(position);
    tree_.select_rows(reselected);
}
