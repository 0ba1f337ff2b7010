// Draws the workspace's found services in the service table: the rows the
// filter lets through, in the sort's order under headings that say so, and
// the cells that follow the states and the changes made elsewhere.
#pragma once

#include "core/service_workspace.h"
#include "text/registry_name.h"
#include "window/service_table.h"

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The key names of the selected rows, in the table's order.
std::vector<std::wstring> selected_services(const ServiceTable& table);

// Posted once for a burst of selection notifications of the service table.
inline constexpr UINT WM_TABLE_SELECTION_CHANGED = WM_APP + 2;

class ServiceTableView {
  public:
    // log: the window's log; rows_replaced: right after new rows went in
    // (the manager's cells are filled); rows_changed: once they are listed
    // (the status bar counts them).
    ServiceTableView(ServiceWorkspace& workspace, std::function<void(std::wstring_view)> log,
                     std::function<void()> rows_replaced, std::function<void()> rows_changed);

    ServiceTable& table() noexcept { return table_; }
    const ServiceTable& table() const noexcept { return table_; }
    // The heading label of a column, the added ones included.
    static std::wstring_view heading_label(ServiceColumn column);

    // Fills the table with the found services that pass the filter.
    void list(UINT dpi);
    // Lists again, keeping the selection, when a service's start type, state
    // or kind changed so that the filter now lets it through or refuses it.
    void follow_filter(UINT dpi);
    // Orders the rows by the sort's column and direction, redraws the
    // headings and says so in the log. Selection and cells stay as they are.
    void apply_sort();
    void update_headings();
    // A heading click, and the View menu's "Sort by" and reverse.
    void click_heading(ServiceColumn column);
    void sort_by(ServiceColumn column);
    void reverse_sort();
    // View > Columns: shows the added column, or hides it again; true when
    // it is shown now.
    bool toggle_added_column(ServiceColumn column, UINT dpi);

    // The Status cells of the listed rows (only: just these services) and
    // what the filter judges by; cells that did not change are left alone.
    void show_states(const RegistryNameMap<unsigned long>& states,
                     const std::vector<std::wstring>* only, UINT dpi);
    // The rows of these services (as they are now) updated in place and
    // marked; the caller redraws them once, however many there are.
    void show_changed(const std::vector<ServiceMatch>& services);

    // One user action sends several selection notifications: `window` is
    // posted WM_TABLE_SELECTION_CHANGED once for them, until it takes it.
    void note_selection_changed(HWND window);
    void selection_change_taken() noexcept { selection_change_pending_ = false; }

  private:
    ServiceWorkspace& workspace_;
    std::function<void(std::wstring_view)> log_;
    std::function<void()> rows_replaced_;
    std::function<void()> rows_changed_;
    ServiceTable table_;
    bool selection_change_pending_ = false;
};
