// The window at high scaling on small screens: start size, maximised size and
// minimum size stay inside the work area, and no control is out of reach.
#include "support/editor_fixture.h"

#include "support/dialog_driver.h"
#include "ui/ui_support.h"

#include <commctrl.h>

namespace {

RECT screen_rect_of(HWND control) {
    RECT box{};
    GetWindowRect(control, &box);
    return box;
}

bool inside(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool overlap(const RECT& a, const RECT& b) {
    RECT common{};
    return IntersectRect(&common, &a, &b) != FALSE;
}

std::string describe(const RECT& box) {
    return "(" + std::to_string(box.left) + "," + std::to_string(box.top) + ")-(" +
           std::to_string(box.right) + "," + std::to_string(box.bottom) + ")";
}

struct DpiCase {
    const char* name;
    UINT dpi;
    RECT work_area;
    int table_rows; // the table shows at least this many rows at the start size and maximised
    int rows_at_minimum;
};

int rows_shown(HWND table) {
    return ListView_GetCountPerPage(table);
}

} // namespace

class DpiLayoutTest : public EditorTest, public testing::WithParamInterface<DpiCase> {
  protected:
    // Every control lies inside the work area with a size of its own, and the
    // controls of each area, the areas and the table do not overlap.
    void expect_every_control_reachable(const char* when) {
        SCOPED_TRACE(when);
        const RECT work = GetParam().work_area;
        const MainWindowControls& c = controls();
        std::vector<std::vector<HWND>> areas = {
            {c.search_help, c.search_entry, c.search_button, c.show_all_button,
             c.restart_admin_button, c.search_tip},
            {c.path_label, c.path_entry, c.read_button, c.value_name_label, c.value_name_entry,
             c.value_data_label, c.value_data_combo, c.backup_check, c.apply_button,
             c.current_value_label, c.current_value_text},
            {c.log_text},
            {c.tree}};
        std::vector<HWND> frames = {c.search_frame, c.edit_frame, c.log_frame, c.tree};
        for (size_t area = 0; area < areas.size(); ++area) {
            RECT frame = screen_rect_of(frames[area]);
            EXPECT_TRUE(inside(work, frame)) << window_text(frames[area]) << describe(frame);
            for (size_t other = area + 1; other < frames.size(); ++other)
                EXPECT_FALSE(overlap(frame, screen_rect_of(frames[other])));
            for (size_t first = 0; first < areas[area].size(); ++first) {
                HWND control = areas[area][first];
                if (!control || !IsWindowVisible(control))
                    continue; // a hidden help line is nowhere
                RECT box = screen_rect_of(control);
                EXPECT_TRUE(inside(work, box)) << window_text(control) << describe(box);
                EXPECT_TRUE(inside(frame, box)) << window_text(control) << describe(box);
                EXPECT_GT(box.right - box.left, 0) << window_text(control);
                EXPECT_GT(box.bottom - box.top, 0) << window_text(control);
                for (size_t second = first + 1; second < areas[area].size(); ++second)
                    if (areas[area][second] && IsWindowVisible(areas[area][second]))
                        EXPECT_FALSE(overlap(box, screen_rect_of(areas[area][second])))
                            << window_text(control) << " / " << window_text(areas[area][second]);
            }
        }
        EXPECT_GT(screen_rect_of(c.tree).bottom - screen_rect_of(c.tree).top, 0)
            << "the table stays";
    }
};

TEST_P(DpiLayoutTest, StartMaximisedAndMinimumSizesKeepEveryControlOnTheWorkArea) {
    const DpiCase& test = GetParam();
    open_editor({.admin = false, .work_area = test.work_area});
    HWND window = editor().window();
    if (test.dpi != 96) {
        // What the system suggests on a change of scaling: the same size in inches.
        RECT now{};
        GetWindowRect(window, &now);
        RECT suggested{now.left, now.top,
                       now.left + MulDiv(now.right - now.left, static_cast<int>(test.dpi), 96),
                       now.top + MulDiv(now.bottom - now.top, static_cast<int>(test.dpi), 96)};
        SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(test.dpi, test.dpi),
                     reinterpret_cast<LPARAM>(&suggested));
        pump_messages_for(30ms);
    }
    ASSERT_EQ(editor().dpi(), test.dpi);
    EXPECT_TRUE(inside(test.work_area, screen_rect_of(window))) << describe(screen_rect_of(window));
    expect_every_control_reachable("start size");
    EXPECT_GE(rows_shown(controls().tree), test.table_rows) << "start size";

    // The smallest window leaves a quarter of the screen free each way.
    MINMAXINFO limits{};
    SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_LE(limits.ptMinTrackSize.x, (test.work_area.right - test.work_area.left) * 3 / 4);
    EXPECT_LE(limits.ptMinTrackSize.y, (test.work_area.bottom - test.work_area.top) * 3 / 4);

    SetWindowPos(window, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
    pump_messages_for(30ms);
    expect_every_control_reachable("minimum size");
    EXPECT_GE(rows_shown(controls().tree), test.rows_at_minimum) << "minimum size";

    ShowWindow(window, SW_MAXIMIZE);
    pump_messages_for(100ms);
    RECT client{};
    GetClientRect(window, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    EXPECT_TRUE(inside(test.work_area, client)) << describe(client);
    expect_every_control_reachable("maximised");
    EXPECT_GE(rows_shown(controls().tree), test.table_rows) << "maximised";
    // The value box's list shows its longest entry whole.
    int dropped =
        static_cast<int>(SendMessageW(controls().value_data_combo, CB_GETDROPPEDWIDTH, 0, 0));
    EXPECT_GE(dropped, text_width(controls().value_data_combo,
                                  reinterpret_cast<HFONT>(
                                      SendMessageW(controls().value_data_combo, WM_GETFONT, 0, 0)),
                                  L"System (1) - drivers only") +
                           GetSystemMetricsForDpi(SM_CXVSCROLL, test.dpi));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, DpiLayoutTest,
    testing::Values(DpiCase{"At100PercentOn1600x1200", 96, RECT{0, 0, 1600, 1200}, 13, 5},
                    DpiCase{"At150PercentOn1400x1000", 144, RECT{0, 0, 1400, 1000 - 40}, 10, 1},
                    DpiCase{"At200PercentOn1920x1080", 192, RECT{0, 0, 1920, 1080 - 48}, 8, 0}),
    [](const testing::TestParamInfo<DpiCase>& info) { return std::string(info.param.name); });
