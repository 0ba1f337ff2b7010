// Where the window's controls stand. Sizes are given in pixels at 96 DPI and
// scaled to the window's DPI.
#include "window/main_window.h"

#include "registry_data/start_types.h"
#include "window/control_behaviour.h"

#include <commctrl.h>

#include <algorithm>
#include <initializer_list>

namespace {

constexpr int LOG_LINES = 7;
// The table is what the window is for. When height runs short the search
// area compacts and the log gives up lines, down to three, so that the table
// keeps this many rows; only then does the table shrink.
constexpr int WANTED_TABLE_ROWS = 10;
constexpr int MIN_LOG_LINES = 3;
// The two fixed-width fields of the edit area narrow, down to these, when the
// window is too narrow for them.
constexpr int MIN_NAME_CHARS = 8;
constexpr int MIN_COMBO_CHARS = 14;
constexpr int CURRENT_VALUE_LINES = 2;

// ---- Measuring ----

struct Measure {
    HWND window;
    UINT dpi;
    int scaled(int pixels_at_96) const { return scale_for_dpi(pixels_at_96, dpi); }
    int line(const unique_hfont& font) const { return font_line_height(window, font.get()); }
    int width(const unique_hfont& font, const std::wstring& text) const {
        return text_width(window, font.get(), text);
    }
    int edge_x() const { return GetSystemMetricsForDpi(SM_CXEDGE, dpi); }
    int edge_y() const { return GetSystemMetricsForDpi(SM_CYEDGE, dpi); }
    // A single-line entry in the given font.
    int entry_height(const unique_hfont& font) const {
        return line(font) + 2 * edge_y() + scaled(4);
    }
    // A push button with the given padding around its text.
    int button_height(const unique_hfont& font, int padding_y) const {
        return line(font) + 2 * scaled(padding_y) + scaled(6);
    }
    int button_width(const unique_hfont& font, HWND button, int padding_x) const {
        return width(font, window_text(button)) + 2 * scaled(padding_x) + scaled(6);
    }
    // A button without a style of its own: the system's look, at least 75 wide.
    int plain_button_width(const unique_hfont& font, HWND button) const {
        return std::max(width(font, window_text(button)) + scaled(20), scaled(75));
    }
    int plain_button_height(const unique_hfont& font) const { return line(font) + scaled(10); }
};

// Positions collected first and applied in one go, so the window redraws once.
class Placements {
  public:
    void put(HWND control, int x, int y, int width, int height) {
        if (control)
            items_.push_back(
                {control, RECT{x, y, std::max(width, 0), std::max(height, 0)}, SWP_SHOWWINDOW});
    }
    void hide(HWND control) {
        if (control)
            items_.push_back({control, RECT{}, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE});
    }
    // Centred vertically in a row.
    void put_in_row(HWND control, int x, int row_top, int row_height, int width, int height) {
        put(control, x, row_top + (row_height - height) / 2, width, height);
    }
    void apply() const {
        HDWP batch = BeginDeferWindowPos(static_cast<int>(items_.size()));
        for (const auto& [control, box, flags] : items_) {
            if (batch)
                batch = DeferWindowPos(batch, control, nullptr, box.left, box.top, box.right,
                                       box.bottom, SWP_NOZORDER | SWP_NOACTIVATE | flags);
        }
        if (batch) {
            EndDeferWindowPos(batch);
            return;
        }
        for (const auto& [control, box, flags] : items_)
            SetWindowPos(control, nullptr, box.left, box.top, box.right, box.bottom,
                         SWP_NOZORDER | SWP_NOACTIVATE | flags);
    }

  private:
    struct Item {
        HWND control;
        RECT box; // left, top, width, height
        UINT flags;
    };
    std::vector<Item> items_;
};

struct LayoutContext {
    Measure measure;
    const WindowFonts& fonts;
    const MainWindowControls& controls;
    Placements& placements;
    int client_width;
    int client_height;  // above the status bar
    bool tight = false; // smaller paddings everywhere: the window is short
};

// How the search area is laid out: as designed, or with smaller paddings and
// its help line in place of the tip when the window is short.
enum class SearchArea { full, compact };

// A labelled frame's inside, given its title font and inner padding.
struct FrameInside {
    int left;
    int top;
    int right;
};

FrameInside frame_inside(const LayoutContext& context, int frame_top, int title_height,
                         int padding) {
    const Measure& m = context.measure;
    int frame_left = m.scaled(14);
    int frame_right = context.client_width - m.scaled(14);
    int border = m.scaled(2);
    return FrameInside{frame_left + border + padding, frame_top + title_height + padding,
                       frame_right - border - padding};
}

// The compact search area: the entry and every button on one row, the help
// line under it; smaller paddings; no tip.
int place_compact_search_area(const LayoutContext& context) {
    const Measure& m = context.measure;
    const WindowFonts& f = context.fonts;
    const MainWindowControls& c = context.controls;
    Placements& out = context.placements;

    int frame_top = m.scaled(6);
    int padding = m.scaled(6);
    FrameInside inside = frame_inside(context, frame_top, m.line(f.search_frame_title), padding);
    int help_height = m.line(f.search_help);
    int entry_height = m.line(f.search_entry) + m.scaled(2) +
                       2 * scale_for_dpi(SEARCH_ENTRY_EXTRA_AT_96, m.dpi) + 2 * m.edge_y();
    int search_width = m.button_width(f.search_button, c.search_button, 18);
    int search_height = m.button_height(f.search_button, 4);
    int secondary_height = m.button_height(f.secondary_button, 4);
    int row_height = std::max({entry_height, search_height, secondary_height});
    int row_top = inside.top;

    // From the right: Restart as Admin, Show All Services, Search.
    int x = inside.right;
    if (c.restart_admin_button) {
        int width = m.button_width(f.secondary_button, c.restart_admin_button, 10);
        x -= width;
        out.put_in_row(c.restart_admin_button, x, row_top, row_height, width, secondary_height);
        x -= m.scaled(8);
    }
    int show_all_width = m.button_width(f.secondary_button, c.show_all_button, 10);
    x -= show_all_width;
    out.put_in_row(c.show_all_button, x, row_top, row_height, show_all_width, secondary_height);
    x -= m.scaled(8) + search_width;
    out.put_in_row(c.search_button, x, row_top, row_height, search_width, search_height);
    out.put_in_row(c.search_entry, inside.left, row_top, row_height, x - m.scaled(12) - inside.left,
                   entry_height);

    int help_top = row_top + row_height + m.scaled(4);
    out.put(c.search_help, inside.left, help_top, inside.right - inside.left, help_height);
    out.hide(c.search_tip);

    int frame_bottom = help_top + help_height + padding + m.scaled(2);
    out.put(c.search_frame, m.scaled(14), frame_top, context.client_width - 2 * m.scaled(14),
            frame_bottom - frame_top);
    return frame_bottom + m.scaled(6);
}

// Returns the bottom of the search area, its outer margin included.
int place_search_area(const LayoutContext& context, SearchArea form) {
    if (form == SearchArea::compact)
        return place_compact_search_area(context);
    const Measure& m = context.measure;
    const WindowFonts& f = context.fonts;
    const MainWindowControls& c = context.controls;
    Placements& out = context.placements;

    int frame_top = m.scaled(14);
    int padding = m.scaled(16);
    FrameInside inside = frame_inside(context, frame_top, m.line(f.search_frame_title), padding);

    int help_height = m.line(f.search_help);
    out.put(c.search_help, inside.left, inside.top, inside.right - inside.left, help_height);

    int row1_top = inside.top + help_height + m.scaled(8);
    int entry_height = m.line(f.search_entry) + m.scaled(2) +
                       2 * scale_for_dpi(SEARCH_ENTRY_EXTRA_AT_96, m.dpi) + 2 * m.edge_y();
    int search_width = m.button_width(f.search_button, c.search_button, 18);
    int search_height = m.button_height(f.search_button, 12);
    int row1_height = std::max(entry_height, search_height);
    int search_x = inside.right - search_width;
    out.put_in_row(c.search_entry, inside.left, row1_top, row1_height,
                   search_x - m.scaled(12) - inside.left, entry_height);
    out.put_in_row(c.search_button, search_x, row1_top, row1_height, search_width, search_height);

    int row2_top = row1_top + row1_height + m.scaled(10);
    int secondary_height = m.button_height(f.secondary_button, 8);
    int row2_height = std::max(secondary_height, help_height);
    int x = inside.left;
    int show_all_width = m.button_width(f.secondary_button, c.show_all_button, 10);
    out.put_in_row(c.show_all_button, x, row2_top, row2_height, show_all_width, secondary_height);
    x += show_all_width;
    if (c.restart_admin_button) {
        x += m.scaled(8);
        int restart_width = m.button_width(f.secondary_button, c.restart_admin_button, 10);
        out.put_in_row(c.restart_admin_button, x, row2_top, row2_height, restart_width,
                       secondary_height);
        x += restart_width;
    }
    x += m.scaled(14);
    out.put_in_row(c.search_tip, x, row2_top, row2_height, inside.right - x, help_height);

    int frame_bottom = row2_top + row2_height + padding + m.scaled(2);
    out.put(c.search_frame, m.scaled(14), frame_top, context.client_width - 2 * m.scaled(14),
            frame_bottom - frame_top);
    return frame_bottom + m.scaled(10);
}

// Returns the top of the log area (its outer margin above is zero).
int place_log_area(const LayoutContext& context, int lines) {
    const Measure& m = context.measure;
    const MainWindowControls& c = context.controls;
    int title_height = m.line(context.fonts.base);
    int padding = m.scaled(context.tight ? 4 : 10);
    int text_height = lines * m.line(context.fonts.base) + 2 * m.edge_y() + m.scaled(2);
    int frame_bottom = context.client_height - m.scaled(context.tight ? 6 : 14);
    int frame_top = frame_bottom - (title_height + padding + text_height + padding + m.scaled(2));
    FrameInside inside = frame_inside(context, frame_top, title_height, padding);
    context.placements.put(c.log_text, inside.left, inside.top, inside.right - inside.left,
                           text_height);
    context.placements.put(c.log_frame, m.scaled(14), frame_top,
                           context.client_width - 2 * m.scaled(14), frame_bottom - frame_top);
    return frame_top;
}

int closed_combo_height(HWND combo) {
    RECT box;
    GetWindowRect(combo, &box);
    return box.bottom - box.top;
}

// Returns the top of the edit area; it ends 10 above the log area.
int place_edit_area(const LayoutContext& context, int log_top) {
    const Measure& m = context.measure;
    const unique_hfont& font = context.fonts.base;
    const MainWindowControls& c = context.controls;
    Placements& out = context.placements;
    int line = m.line(font);
    int padding = m.scaled(context.tight ? 4 : 10);
    int gap = m.scaled(context.tight ? 4 : 8); // between the rows

    int entry_height = m.entry_height(font);
    int button_height = m.plain_button_height(font);
    int combo_height = closed_combo_height(c.value_data_combo);
    int check_height = std::max(line, GetSystemMetricsForDpi(SM_CYMENUCHECK, m.dpi)) + m.scaled(4);
    int row0_height = std::max(entry_height, button_height);
    int row1_height = std::max({entry_height, button_height, combo_height, check_height});
    // Always two lines, so that no value moves the controls around it.
    int row2_height = CURRENT_VALUE_LINES * line + m.scaled(2);

    // Six grid columns; column 1 takes whatever width is left.
    int inside_width = context.client_width - 2 * m.scaled(14) - 2 * m.scaled(2) - 2 * padding;
    int digit = m.width(font, L"0");
    int label_width = std::max({m.width(font, window_text(c.path_label)),
                                m.width(font, window_text(c.value_name_label)),
                                m.width(font, window_text(c.current_value_label))});
    int name_width = 18 * digit + m.scaled(8);
    int data_label_width = m.width(font, window_text(c.value_data_label));
    int combo_width = 28 * digit + GetSystemMetricsForDpi(SM_CXVSCROLL, m.dpi) + m.scaled(8);
    int check_width = GetSystemMetricsForDpi(SM_CXMENUCHECK, m.dpi) + m.scaled(6) +
                      m.width(font, window_text(c.backup_check));
    int read_width = m.plain_button_width(font, c.read_button);
    int apply_width = m.plain_button_width(font, c.apply_button);
    int column0 = label_width;
    int column2 = m.scaled(18) + data_label_width;
    int column4 = m.scaled(18) + check_width;
    int column5 = m.scaled(18) + std::max(read_width, apply_width);
    auto width_over = [&](int check_column) {
        return column0 + column2 + check_column + column5 + m.scaled(8) + name_width + m.scaled(8) +
               combo_width - inside_width;
    };
    // The two fixed-width fields narrow first; when that is not enough the
    // check box and Apply move to a row of their own.
    auto narrow_fields = [&](int too_wide) {
        if (too_wide <= 0)
            return 0;
        int combo_gives = std::clamp(too_wide, 0, combo_width - MIN_COMBO_CHARS * digit);
        combo_width -= combo_gives;
        int name_gives = std::clamp(too_wide - combo_gives, 0, name_width - MIN_NAME_CHARS * digit);
        name_width -= name_gives;
        return too_wide - combo_gives - name_gives;
    };
    bool split = narrow_fields(width_over(column4)) > 0;
    if (split) {
        column4 = 0;
        name_width = 18 * digit + m.scaled(8);
        combo_width = 28 * digit + GetSystemMetricsForDpi(SM_CXVSCROLL, m.dpi) + m.scaled(8);
        narrow_fields(width_over(0));
    }
    int row1b_height = split ? std::max({button_height, check_height}) + gap : 0;

    int frame_bottom = log_top - m.scaled(context.tight ? 6 : 10);
    int frame_height = line + padding + row0_height + gap + row1_height + gap + row1b_height +
                       row2_height + padding + m.scaled(2);
    int frame_top = frame_bottom - frame_height;
    FrameInside inside = frame_inside(context, frame_top, line, padding);

    int column3 = m.scaled(8) + combo_width;
    int column1 = std::max(m.scaled(8) + name_width, (inside.right - inside.left) - column0 -
                                                         column2 - column3 - column4 - column5);
    int x1 = inside.left + column0;
    int x2 = x1 + column1;
    int x3 = x2 + column2;
    int x4 = x3 + column3;
    int x5 = x4 + column4;
    int grid_right = x5 + column5;

    int row0 = inside.top;
    out.put_in_row(c.path_label, inside.left, row0, row0_height, label_width, line);
    out.put_in_row(c.path_entry, x1 + m.scaled(8), row0, row0_height, x5 - x1 - m.scaled(8),
                   entry_height);
    out.put_in_row(c.read_button, grid_right - read_width, row0, row0_height, read_width,
                   button_height);

    int row1 = row0 + row0_height + gap;
    out.put_in_row(c.value_name_label, inside.left, row1, row1_height, label_width, line);
    out.put_in_row(c.value_name_entry, x1 + m.scaled(8), row1, row1_height, name_width,
                   entry_height);
    out.put_in_row(c.value_data_label, x2 + m.scaled(18), row1, row1_height, data_label_width,
                   line);
    // A drop-down combo box's height includes its open list.
    out.put(c.value_data_combo, x3 + m.scaled(8), row1 + (row1_height - combo_height) / 2,
            combo_width, combo_height + m.scaled(160));
    int check_row = split ? row1 + row1_height + gap : row1;
    int check_row_height = split ? row1b_height - gap : row1_height;
    int check_x = split ? x1 + m.scaled(8) : x4 + m.scaled(18);
    out.put_in_row(c.backup_check, check_x, check_row, check_row_height, check_width, check_height);
    out.put_in_row(c.apply_button, grid_right - apply_width, check_row, check_row_height,
                   apply_width, button_height);

    int row2 = row1 + row1_height + gap + row1b_height;
    out.put(c.current_value_label, inside.left, row2, label_width, line);
    out.put(c.current_value_text, x1 + m.scaled(8), row2, grid_right - x1 - m.scaled(8),
            row2_height);

    out.put(c.edit_frame, m.scaled(14), frame_top, context.client_width - 2 * m.scaled(14),
            frame_height);
    return frame_top;
}

} // namespace

// The height the table needs for this many rows: its heading, the rows, its
// border and a horizontal scroll bar.
int RegistryServiceEditor::table_height_for_rows(int rows) const {
    HWND list = tree().handle();
    DWORD with_rows = ListView_ApproximateViewRect(list, -1, -1, rows);
    DWORD without_rows = ListView_ApproximateViewRect(list, -1, -1, 0);
    int row_height = (HIWORD(with_rows) - HIWORD(without_rows)) / std::max(rows, 1);
    if (row_height <= 0)
        row_height = font_line_height(window_, fonts_.base.get()) + scaled(4);
    RECT heading{};
    GetWindowRect(ListView_GetHeader(list), &heading);
    int heading_height = heading.bottom - heading.top;
    if (heading_height <= 0)
        heading_height = font_line_height(window_, fonts_.base.get()) + scaled(8);
    return heading_height + rows * row_height + 2 * GetSystemMetricsForDpi(SM_CYEDGE, dpi_) +
           GetSystemMetricsForDpi(SM_CYHSCROLL, dpi_);
}

void RegistryServiceEditor::layout() {
    if (!widgets_created_)
        return;
    RECT client;
    GetClientRect(window_, &client);
    status_bar_.place(client.right, client.bottom, dpi_);
    int above_status = client.bottom - status_bar_.height();
    int wanted_table = table_height_for_rows(WANTED_TABLE_ROWS);
    // Tried in this order until the table gets its rows; the last one stands.
    struct Form {
        SearchArea search;
        int log_lines;
    };
    std::vector<Form> forms{{SearchArea::full, LOG_LINES}};
    for (int lines = LOG_LINES; lines >= MIN_LOG_LINES; --lines)
        forms.push_back({SearchArea::compact, lines});
    for (size_t index = 0; index < forms.size(); ++index) {
        Placements placements;
        bool compact = forms[index].search == SearchArea::compact;
        LayoutContext context{Measure{window_, dpi_}, fonts_,       controls_, placements,
                              client.right,           above_status, compact};
        int search_bottom = place_search_area(context, forms[index].search);
        int log_top = place_log_area(context, forms[index].log_lines);
        int edit_top = place_edit_area(context, log_top);
        // The table takes every pixel left between the search and edit areas.
        int table_height = edit_top - scaled(compact ? 6 : 10) - search_bottom;
        if (table_height < wanted_table && index + 1 < forms.size())
            continue;
        placements.put(controls_.tree, scaled(14), search_bottom, client.right - 2 * scaled(14),
                       table_height);
        placements.apply();
        break;
    }
    tree().stretch_last_column(dpi_);
    current_value_line_.fit();
    fit_value_list_width();
}

void RegistryServiceEditor::fit_value_list_width() {
    HWND combo = controls_.value_data_combo;
    int widest = 0;
    for (std::wstring_view choice : START_TYPE_CHOICES)
        widest = std::max(widest, text_width(window_, fonts_.base.get(), std::wstring(choice)));
    RECT box{};
    GetWindowRect(combo, &box);
    // The list's own border and the room a scroll bar would take.
    int wanted = widest + 2 * GetSystemMetricsForDpi(SM_CXEDGE, dpi_) +
                 GetSystemMetricsForDpi(SM_CXVSCROLL, dpi_) + scaled(8);
    SendMessageW(combo, CB_SETDROPPEDWIDTH, std::max<int>(wanted, box.right - box.left), 0);
}

SIZE RegistryServiceEditor::window_size_for_client(int client_width, int client_height) const {
    RECT box{0, 0, client_width, client_height};
    DWORD style = window_ ? static_cast<DWORD>(GetWindowLongW(window_, GWL_STYLE))
                          : static_cast<DWORD>(WS_OVERLAPPEDWINDOW);
    DWORD ex_style = window_ ? static_cast<DWORD>(GetWindowLongW(window_, GWL_EXSTYLE)) : 0;
    AdjustWindowRectExForDpi(&box, style, TRUE, ex_style, dpi_);
    return SIZE{box.right - box.left, box.bottom - box.top};
}

RECT RegistryServiceEditor::work_area() const {
    if (hooks_.work_area)
        return hooks_.work_area(window_);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor))
        return monitor.rcWork;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

// The start size, cut to the work area, and moved so that the whole window
// (caption buttons included) lies on it.
void RegistryServiceEditor::place_at_start_size() {
    SIZE size = window_size_for_client(scaled(1180), scaled(850));
    RECT work = work_area();
    int width = std::min<int>(size.cx, work.right - work.left);
    int height = std::min<int>(size.cy, work.bottom - work.top);
    RECT now{};
    GetWindowRect(window_, &now);
    int x = std::clamp<int>(now.left, work.left, work.right - width);
    int y = std::clamp<int>(now.top, work.top, work.bottom - height);
    SetWindowPos(window_, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void RegistryServiceEditor::change_dpi(UINT dpi, const RECT& suggested) {
    dpi_ = dpi;
    setup_styles();
    tree().set_column_widths(dpi_);
    row_tip_.set_dpi(dpi_);
    // The system's suggestion keeps the size in inches, which may not fit the work area.
    RECT work = work_area();
    int width = std::min<int>(suggested.right - suggested.left, work.right - work.left);
    int height = std::min<int>(suggested.bottom - suggested.top, work.bottom - work.top);
    int x = std::clamp<int>(suggested.left, work.left, work.right - width);
    int y = std::clamp<int>(suggested.top, work.top, work.bottom - height);
    SetWindowPos(window_, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    layout();
}
