// Where the window's controls stand. Sizes are given in pixels at 96 DPI and
// scaled to the window's DPI.
#include "window/main_window.h"

#include "window/control_behaviour.h"

#include <commctrl.h>

#include <algorithm>
#include <initializer_list>

namespace {

constexpr int LOG_LINES = 7;
// On a small screen at high scaling the table gives up height first, down to
// a header and a few rows; then the log gives up lines, down to two.
constexpr int MIN_TABLE_HEIGHT_AT_96 = 90;
constexpr int MIN_LOG_LINES = 2;
// The two fixed-width fields of the edit area narrow, down to these, when the
// window is too narrow for them.
constexpr int MIN_NAME_CHARS = 8;
constexpr int MIN_COMBO_CHARS = 14;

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
            items_.push_back({control, RECT{x, y, std::max(width, 0), std::max(height, 0)}});
    }
    // Centred vertically in a row.
    void put_in_row(HWND control, int x, int row_top, int row_height, int width, int height) {
        put(control, x, row_top + (row_height - height) / 2, width, height);
    }
    void apply() const {
        HDWP batch = BeginDeferWindowPos(static_cast<int>(items_.size()));
        for (const auto& [control, box] : items_) {
            if (batch)
                batch = DeferWindowPos(batch, control, nullptr, box.left, box.top, box.right,
                                       box.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        if (batch) {
            EndDeferWindowPos(batch);
            return;
        }
        for (const auto& [control, box] : items_)
            SetWindowPos(control, nullptr, box.left, box.top, box.right, box.bottom,
                         SWP_NOZORDER | SWP_NOACTIVATE);
    }

  private:
    std::vector<std::pair<HWND, RECT>> items_;
};

struct LayoutContext {
    Measure measure;
    const WindowFonts& fonts;
    const MainWindowControls& controls;
    Placements& placements;
    int client_width;
    int client_height;
};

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

// Returns the bottom of the search area, its outer margin included.
int place_search_area(const LayoutContext& context) {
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
    int padding = m.scaled(10);
    int text_height = lines * m.line(context.fonts.base) + 2 * m.edge_y() + m.scaled(2);
    int frame_bottom = context.client_height - m.scaled(14);
    int frame_top = frame_bottom - (title_height + padding + text_height + padding + m.scaled(2));
    FrameInside inside = frame_inside(context, frame_top, title_height, padding);
    context.placements.put(c.log_text, inside.left, inside.top, inside.right - inside.left,
                           text_height);
    context.placements.put(c.log_frame, m.scaled(14), frame_top,
                           context.client_width - 2 * m.scaled(14), frame_bottom - frame_top);
    return frame_top;
}

size_t text_lines(const std::wstring& text) {
    return 1 + static_cast<size_t>(std::count(text.begin(), text.end(), L'\n'));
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
    int padding = m.scaled(10);

    int entry_height = m.entry_height(font);
    int button_height = m.plain_button_height(font);
    int combo_height = closed_combo_height(c.value_data_combo);
    int check_height = std::max(line, GetSystemMetricsForDpi(SM_CYMENUCHECK, m.dpi)) + m.scaled(4);
    int row0_height = std::max(entry_height, button_height);
    int row1_height = std::max({entry_height, button_height, combo_height, check_height});
    int row2_height =
        static_cast<int>(text_lines(window_text(c.current_value_text))) * line + m.scaled(2);

    int frame_bottom = log_top - m.scaled(10);
    int frame_height = line + padding + row0_height + m.scaled(8) + row1_height + m.scaled(8) +
                       row2_height + padding + m.scaled(2);
    int frame_top = frame_bottom - frame_height;
    FrameInside inside = frame_inside(context, frame_top, line, padding);

    // Six grid columns; column 1 takes whatever width is left.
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
    int too_wide = column0 + column2 + column4 + column5 + m.scaled(8) + name_width + m.scaled(8) +
                   combo_width - (inside.right - inside.left);
    if (too_wide > 0) {
        int combo_gives = std::clamp(too_wide, 0, combo_width - MIN_COMBO_CHARS * digit);
        combo_width -= combo_gives;
        name_width -= std::clamp(too_wide - combo_gives, 0, name_width - MIN_NAME_CHARS * digit);
    }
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

    int row1 = row0 + row0_height + m.scaled(8);
    out.put_in_row(c.value_name_label, inside.left, row1, row1_height, label_width, line);
    out.put_in_row(c.value_name_entry, x1 + m.scaled(8), row1, row1_height, name_width,
                   entry_height);
    out.put_in_row(c.value_data_label, x2 + m.scaled(18), row1, row1_height, data_label_width,
                   line);
    // A drop-down combo box's height includes its open list.
    out.put(c.value_data_combo, x3 + m.scaled(8), row1 + (row1_height - combo_height) / 2,
            combo_width, combo_height + m.scaled(160));
    out.put_in_row(c.backup_check, x4 + m.scaled(18), row1, row1_height, check_width, check_height);
    out.put_in_row(c.apply_button, grid_right - apply_width, row1, row1_height, apply_width,
                   button_height);

    int row2 = row1 + row1_height + m.scaled(8);
    out.put(c.current_value_label, inside.left, row2, label_width, line);
    out.put(c.current_value_text, x1 + m.scaled(8), row2, grid_right - x1 - m.scaled(8),
            row2_height);

    out.put(c.edit_frame, m.scaled(14), frame_top, context.client_width - 2 * m.scaled(14),
            frame_height);
    return frame_top;
}

} // namespace

void RegistryServiceEditor::layout() {
    if (!widgets_created_)
        return;
    RECT client;
    GetClientRect(window_, &client);
    for (int log_lines = LOG_LINES;; --log_lines) {
        Placements placements;
        LayoutContext context{Measure{window_, dpi_}, fonts_,       controls_, placements,
                              client.right,           client.bottom};
        int search_bottom = place_search_area(context);
        int log_top = place_log_area(context, log_lines);
        int edit_top = place_edit_area(context, log_top);
        // The table takes every pixel left between the search and edit areas.
        int table_height = edit_top - scaled(10) - search_bottom;
        if (table_height < scaled(MIN_TABLE_HEIGHT_AT_96) && log_lines > MIN_LOG_LINES)
            continue;
        placements.put(controls_.tree, scaled(14), search_bottom, client.right - 2 * scaled(14),
                       table_height);
        placements.apply();
        break;
    }
    tree_.stretch_last_column(dpi_);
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
    tree_.set_column_widths(dpi_);
    if (row_tip_)
        SendMessageW(row_tip_, TTM_SETMAXTIPWIDTH, 0, scaled(480));
    // The system's suggestion keeps the size in inches, which may not fit the work area.
    RECT work = work_area();
    int width = std::min<int>(suggested.right - suggested.left, work.right - work.left);
    int height = std::min<int>(suggested.bottom - suggested.top, work.bottom - work.top);
    int x = std::clamp<int>(suggested.left, work.left, work.right - width);
    int y = std::clamp<int>(suggested.top, work.top, work.bottom - height);
    SetWindowPos(window_, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    layout();
}
