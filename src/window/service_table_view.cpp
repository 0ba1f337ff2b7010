// Draws the workspace's found services in the service table.
#include "window/service_table_view.h"

#include "core/service_columns.h"
#include "core/service_facts.h"
#include "core/windows_names.h"
#include "registry_data/start_types.h"

#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

ServiceTableView::ServiceTableView(ServiceWorkspace& workspace,
                                   std::function<void(std::wstring_view)> log,
                                   std::function<void()> rows_replaced,
                                   std::function<void()> rows_changed)
    : workspace_(workspace), log_(std::move(log)), rows_replaced_(std::move(rows_replaced)),
      rows_changed_(std::move(rows_changed)) {}

std::vector<std::wstring> selected_services(const ServiceTable& table) {
    std::vector<std::wstring> services;
    for (size_t position : table.selected_positions())
        services.push_back(table.rows()[position].cells[0]);
    return services;
}

std::wstring_view ServiceTableView::heading_label(ServiceColumn column) {
    for (const auto& [identifier, label] : SERVICE_COLUMN_HEADINGS)
        if (identifier == column)
            return label;
    for (const auto& [identifier, label] : ADDED_COLUMN_HEADINGS)
        if (identifier == column)
            return label;
    return {};
}

void ServiceTableView::list(UINT dpi) {
    ShownRows shown = workspace_.shown_rows();
    table_.set_empty_text(workspace_.empty_table_text(shown.cells.size()));
    table_.replace_rows(std::move(shown.cells), std::move(shown.descriptions));
    rows_replaced_();
    table_.stretch_last_column(dpi); // a vertical scroll bar may have come or gone
    rows_changed_();
}

void ServiceTableView::follow_filter(UINT dpi) {
    const std::vector<TableRow>& rows = table_.rows();
    std::vector<std::wstring> listed;
    listed.reserve(rows.size());
    for (const TableRow& row : rows)
        listed.push_back(row.cells[0]);
    if (!workspace_.listing_follows_filter(listed))
        return;

    std::unordered_set<std::wstring> selected;
    for (std::size_t position : table_.selected_positions())
        selected.insert(registry_name_key(rows[position].cells[0]));
    list(dpi);
    apply_sort();
    std::vector<std::size_t> reselected;
    for (std::size_t position = 0; position < table_.rows().size(); ++position)
        if (selected.contains(registry_name_key(table_.rows()[position].cells[0])))
            reselected.push_back(position);
    table_.select_rows(reselected);
}

void ServiceTableView::apply_sort() {
    const TableSort& sort = workspace_.sort();
    const std::optional<ServiceColumn> column = sort.column();
    if (!column)
        return;
    const std::vector<TableRow>& rows = table_.rows();
    std::vector<std::wstring> cells;
    std::vector<std::uint64_t> row_ids;
    cells.reserve(rows.size());
    row_ids.reserve(rows.size());
    for (const TableRow& row : rows) {
        cells.push_back(row.cells[static_cast<size_t>(*column)]);
        row_ids.push_back(row.id);
    }
    table_.reorder(sort.order(cells, row_ids));
    update_headings();
    log_(sort.sorted_line(heading_label(*column)));
}

void ServiceTableView::update_headings() {
    const TableSort& sort = workspace_.sort();
    for (const auto& [column, label] : SERVICE_COLUMN_HEADINGS)
        table_.set_heading_text(column, sort.heading_text(column, label));
    for (const auto& [column, label] : ADDED_COLUMN_HEADINGS)
        table_.set_heading_text(column, sort.heading_text(column, label));
}

void ServiceTableView::click_heading(ServiceColumn column) {
    workspace_.sort().click(column);
    apply_sort();
}

void ServiceTableView::sort_by(ServiceColumn column) {
    workspace_.sort().choose(column);
    apply_sort();
}

void ServiceTableView::reverse_sort() {
    if (workspace_.sort().reverse())
        apply_sort();
}

bool ServiceTableView::toggle_added_column(ServiceColumn column, UINT dpi) {
    AddedColumns columns = table_.added_columns();
    columns.toggle(column);
    table_.show_added_columns(columns, dpi);
    return columns.shows(column);
}

// One pass over the found services and one over the rows, each state looked
// up by name: every few seconds, for thousands of rows.
void ServiceTableView::show_states(const RegistryNameMap<unsigned long>& states,
                                   const std::vector<std::wstring>* only, UINT dpi) {
    std::optional<std::set<std::wstring, RegistryNameLess>> wanted;
    if (only)
        wanted.emplace(only->begin(), only->end());
    auto state_of = [&](const std::wstring& key) -> std::optional<std::optional<unsigned long>> {
        if (wanted && !wanted->contains(key))
            return std::nullopt; // not asked about: left as it is
        const auto found = states.find(key);
        return found == states.end() ? std::optional<unsigned long>()
                                     : std::optional<unsigned long>(found->second);
    };
    workspace_.note_states(state_of);
    follow_filter(dpi);
    const std::vector<TableRow>& rows = table_.rows();
    bool changed = false;
    for (size_t position = 0; position < rows.size(); ++position)
        if (const auto state = state_of(rows[position].cells[0])) {
            // Redrawn once below: a redraw per cell costs a round trip each.
            changed =
                table_.set_cell(position, ServiceColumn::status,
                                *state ? service_status_word(**state) : std::wstring(), false) ||
                changed;
        }
    if (changed)
        table_.redraw_rows();
}

void ServiceTableView::note_selection_changed(HWND window) {
    if (table_.selection_events_suppressed() || selection_change_pending_)
        return;
    selection_change_pending_ = PostMessageW(window, WM_TABLE_SELECTION_CHANGED, 0, 0) != FALSE;
}

void ServiceTableView::show_changed(const std::vector<ServiceMatch>& services) {
    const bool windows_names = workspace_.windows_names();
    // Rows show the keys as found, which is how the workspace names them.
    std::unordered_map<std::wstring, const ServiceMatch*> by_key;
    for (const ServiceMatch& service : services)
        by_key.emplace(service.key, &service);
    const std::vector<TableRow>& rows = table_.rows();
    for (size_t position = 0; position < rows.size(); ++position) {
        const auto found = by_key.find(rows[position].cells[0]);
        if (found == by_key.end())
            continue;
        const ServiceMatch& service = *found->second;
        // Redrawn once below: a redraw per cell costs a round trip each.
        table_.set_cell(position, ServiceColumn::display, table_display(service, windows_names),
                        false);
        table_.set_cell(position, ServiceColumn::start, format_start_value(service.start), false);
        table_.set_cell(position, ServiceColumn::image, service.image, false);
        const auto added = added_column_texts(service);
        for (std::size_t index = 0; index < added.size(); ++index)
            table_.set_cell(position, ADDED_COLUMN_HEADINGS[index].first, added[index], false);
        table_.set_description(position, windows_names ? tip_description(service, true)
                                                       : service.description);
        table_.mark_row(position, false);
    }
}
