// Shows the window with a few rows and saves what the screen shows as
// main_window.bmp beside the test program, for a person to look at.
#include "support/editor_fixture.h"

#include "support/dialog_driver.h"
#include "support/screenshot.h"

#include <commctrl.h>

#include <filesystem>
#include <fstream>

namespace {

POINT client_point_to_capture(HWND control, int x, int y, const RECT& area) {
    POINT point{x, y};
    MapWindowPoints(control, nullptr, &point, 1);
    return POINT{point.x - area.left, point.y - area.top};
}

} // namespace

TEST_F(EditorTest, ScreenshotOfTheMainWindow) {
    // The real services of the prefix, as a person would see them.
    open_editor({.admin = false});
    search_and_wait(L"svc");
    click_heading(2);
    ListView_SetItemState(controls().tree, 1, LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
    Screenshot capture = capture_painted_window(editor().window());
    RECT area{};
    GetWindowRect(editor().window(), &area);
    save_bitmap(capture, L"main_window.bmp");
    std::filesystem::path file = beside_test_program(L"main_window.bmp");
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_GT(std::filesystem::file_size(file), static_cast<std::uintmax_t>(capture.width) *
                                                    static_cast<std::uintmax_t>(capture.height) *
                                                    3);

    // What the screen shows: frames filled with the window colour inside, the
    // search entry white inside.
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    COLORREF window_colour = GetSysColor(COLOR_WINDOW);
    for (HWND frame : {controls().search_frame, controls().edit_frame, controls().log_frame}) {
        RECT box{};
        GetClientRect(frame, &box);
        POINT inside = client_point_to_capture(frame, 6, box.bottom - 6, area);
        EXPECT_EQ(capture.pixel(inside.x, inside.y), face) << window_text(frame);
    }
    RECT entry{};
    GetWindowRect(controls().search_entry, &entry);
    POINT above_text =
        client_point_to_capture(controls().search_entry, entry.right - entry.left - 12, -4, area);
    EXPECT_EQ(capture.pixel(above_text.x, above_text.y), window_colour);
}

TEST_F(EditorTest, ScreenshotWithTheTableMenuOpen) {
    open_editor({.admin = false, .open_backups_folder = [](HWND) {}});
    search_and_wait(L"svc");
    ListView_SetItemState(controls().tree, 1, LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
    SetFocus(controls().tree);
    pump_messages_for(300ms);
    RECT area{};
    GetWindowRect(editor().window(), &area);
    // Taken from a watcher while the menu is open, then the menu is closed.
    auto shot = std::async(std::launch::async, [&] {
        HWND menu = nullptr;
        for (int attempt = 0; attempt < 500 && !menu; ++attempt) {
            std::this_thread::sleep_for(20ms);
            menu = FindWindowW(L"#32768", nullptr);
            if (menu && !IsWindowVisible(menu))
                menu = nullptr;
        }
        std::this_thread::sleep_for(400ms);
        Screenshot capture = capture_screen(area);
        if (menu)
            PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
        return std::pair{menu != nullptr, capture};
    });
    press_key(controls().tree, VK_APPS, {}, 100ms);
    auto [menu_seen, capture] = shot.get();
    ASSERT_TRUE(menu_seen);
    save_bitmap(capture, L"main_window_menu.bmp");
    EXPECT_TRUE(std::filesystem::exists(beside_test_program(L"main_window_menu.bmp")));
}

// At 150 % on a 1400 x 1000 screen: the compact search area and a table that
// keeps its rows.
TEST_F(EditorTest, ScreenshotOfTheMainWindowAt150Percent) {
    open_editor({.admin = false, .work_area = RECT{0, 0, 1400, 960}});
    HWND window = editor().window();
    RECT now{};
    GetWindowRect(window, &now);
    RECT suggested{now.left, now.top, now.left + (now.right - now.left) * 3 / 2,
                   now.top + (now.bottom - now.top) * 3 / 2};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    search_and_wait(L"svc");
    save_bitmap(capture_painted_window(window), L"main_window_150.bmp");
    EXPECT_TRUE(std::filesystem::exists(beside_test_program(L"main_window_150.bmp")));
    EXPECT_GE(ListView_GetCountPerPage(controls().tree), 10);
}
