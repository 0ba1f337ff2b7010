// The service table: a virtual (owner-data) report list view whose rows live
// here, so that thousands of rows fill and reorder in milliseconds.
#pragma once

#include "core/column_texts.h"
#include "core/found_services.h"
#include "core/sort_keys.h"
#include "core/window_settings.h"

#include <windows.h>

#include <commctrl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

struct TableRow {
    // Given at insertion from a counter that runs for the table's life, so
    // the order of ids is the order of insertion.
    std::uint64_t id = 0;
    RowCells cells;
    std::wstring description; // shown in the row's hover tip
};

class ServiceTable {
  public:
    ServiceTable();
    ServiceTable(const ServiceTable&) = delete;
    ServiceTable& operator=(const ServiceTable&) = delete;

    // Creates the list view as a child of parent with the four columns.
    void create(HWND parent, int control_id, HINSTANCE instance);
    HWND handle() const noexcept { return list_; }

    // Every column at its wanted width (the remembered one, or its own) for
    // this DPI; an added column not shown has no width.
    void set_column_widths(UINT dpi);
    // The five columns' wanted widths, in ServiceColumn order at 96 DPI, from now on.
    void use_column_widths_at_96(const ColumnWidthsAt96& widths, UINT dpi);
    // The five columns' widths shown now, in ServiceColumn order, turned to 96 DPI.
    ColumnWidthsAt96 column_widths_at_96(UINT dpi) const;
    // The added columns' wanted widths at 96 DPI, from now on (shown or not).
    void use_added_column_widths_at_96(const AddedColumnWidthsAt96& widths, UINT dpi);
    // The added columns' widths: those shown as shown now, the others as
    // they were when last shown (or their own), turned to 96 DPI.
    AddedColumnWidthsAt96 added_column_widths_at_96(UINT dpi) const;
    // Shows these added columns (after ImagePath) and hides the others.
    void show_added_columns(const AddedColumns& columns, UINT dpi);
    const AddedColumns& added_columns() const noexcept { return added_; }
    // ImagePath (Status stands before it) takes whatever width the others
    // leave, never less than its own width at this DPI, while it is the last
    // column shown; with added columns after it, it keeps its wanted width.
    void stretch_last_column(UINT dpi);
    void set_heading_text(ServiceColumn column, const std::wstring& text);

    // Replaces every row; the new rows get fresh ids and nothing stays selected.
    void replace_rows(std::vector<RowCells> cells, std::vector<std::wstring> descriptions = {});
    void select_all();
    // The row and column under a point of the list view's client area.
    std::optional<std::pair<std::size_t, ServiceColumn>> cell_at(POINT client_point) const;
    // True when the cell's text is wider than its column shows.
    bool cell_is_cut_off(std::size_t row, ServiceColumn column) const;
    const std::vector<TableRow>& rows() const noexcept { return rows_; }

    // Moves the rows into the given order (order[i] = current position of the
    // row that goes to position i). Selected rows and the focused row stay so.
    void reorder(const std::vector<std::size_t>& order);
    // Redraws the row only when the text changes (and `redraw`: many cells
    // set at once are redrawn once, by redraw_rows).
    // True when the text changed.
    bool set_cell(std::size_t row, ServiceColumn column, std::wstring text, bool redraw = true);
    void redraw_rows();
    // The text of the row's hover tip.
    void set_description(std::size_t row, std::wstring text);
    // Draws the row tinted until clear_marks (the mark
    // follows the row through a sort; a refill drops it).
    void mark_row(std::size_t row, bool redraw = true);
    void clear_marks();
    // NM_CUSTOMDRAW of the list view.
    LRESULT custom_draw(NMLVCUSTOMDRAW& draw) const;

    std::vector<std::size_t> selected_positions() const;
    std::size_t selected_count() const;
    // The selected row that stands highest in the table's current order.
    std::optional<std::size_t> topmost_selected() const;
    // Selects these rows (and focuses the first), as the person's own
    // selection carried over a refill.
    void select_rows(const std::vector<std::size_t>& positions);

    // LVN_ODFINDITEMW (typing in the table): the next row whose key begins
    // with the typed text, ignoring letter case; -1 when there is none.
    int find_row(const NMLVFINDITEMW& find) const;
    // What the table says while it has no rows (empty: nothing).
    void set_empty_text(std::wstring text);
    const std::wstring& empty_text() const noexcept { return empty_text_; }
    // LVN_GETEMPTYMARKUP: hands that text to the list view; false when there is none.
    bool fill_empty_markup(NMLVEMPTYMARKUP& markup);
    // LVN_GETDISPINFOW: hands the cell text to the list view.
    void fill_display_info(NMLVDISPINFOW& info) const;
    // True while the table itself changes the selection (refill, reorder), so
    // that its notifications are not taken for the user's.
    bool selection_events_suppressed() const noexcept { return suppress_selection_events_; }

  private:
    // Until the guard ends, the list's selection changes are not passed on.
    [[nodiscard]] auto suppress_selection_events();
    static LRESULT CALLBACK list_procedure(HWND list, UINT message, WPARAM wparam, LPARAM lparam);
    void draw_empty_text_unless_asked(HWND list);
    std::optional<std::size_t> focused_position() const;
    bool shown(ServiceColumn column) const;
    void set_item_state(int item, UINT state, UINT mask);
    void focus_first_row_unless_one_is();
    void restore_selection(const std::unordered_set<std::uint64_t>& selected_ids,
                           std::optional<std::size_t> old_focus,
                           std::optional<std::uint64_t> focused_id);

    HWND list_ = nullptr;
    WNDPROC list_procedure_ = nullptr; // the list view's own
    std::array<int, SERVICE_COLUMN_COUNT> wanted_widths_at_96_;
    AddedColumns added_;
    std::vector<TableRow> rows_;
    std::array<std::wstring, SERVICE_COLUMN_COUNT> heading_texts_;
    std::uint64_t next_row_id_ = 1;
    bool suppress_selection_events_ = false;
    std::wstring empty_text_;
    bool markup_asked_ = false; // the list view has asked for the empty markup
    std::unordered_set<std::uint64_t> marked_ids_;
};
