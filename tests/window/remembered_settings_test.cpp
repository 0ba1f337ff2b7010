// The window's size, place, column widths and sort kept between two opens
// under a settings key of the test's own, and damaged values there ignored.
#include "support/editor_fixture.h"

#include "core/window_settings.h"
#include "window/commands.h"

#include <commctrl.h>

#include <array>
#include <cstdint>

namespace {

constexpr wchar_t TEST_SETTINGS_PARENT[] = L"Software\\DorvanelTests";

std::array<int, 5> column_widths(HWND list) {
    std::array<int, 5> widths{};
    for (int index = 0; index < 5; ++index)
        widths[static_cast<size_t>(index)] = ListView_GetColumnWidth(list, index);
    return widths;
}

SIZE window_size(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

class RememberedSettingsTest : public EditorTest {
  protected:
    void SetUp() override {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        subkey_ = std::wstring(TEST_SETTINGS_PARENT) + L"\\Run" +
                  std::to_wstring(GetCurrentProcessId()) + L"_" +
                  std::wstring(test.begin(), test.end());
        RegDeleteTreeW(HKEY_CURRENT_USER, subkey_.c_str());
    }
    void TearDown() override {
        EditorTest::TearDown();
        RegDeleteTreeW(HKEY_CURRENT_USER, subkey_.c_str());
    }
    std::wstring settings_key() const { return L"HKCU\\" + subkey_; }
    RegistryServiceEditor& open_remembering() {
        return open_editor({.scan = [](const std::wstring&) { return std::vector<ServiceMatch>{}; },
                            .settings_key = settings_key()});
    }
    void plant(const wchar_t* name, DWORD type, const void* data, DWORD size) {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, subkey_.c_str(), name, type, data, size),
                  ERROR_SUCCESS);
    }
    void plant_dword(const wchar_t* name, std::int32_t number) {
        plant(name, REG_DWORD, &number, sizeof(number));
    }
    bool has_value(const wchar_t* name) {
        return RegGetValueW(HKEY_CURRENT_USER, subkey_.c_str(), name, RRF_RT_ANY, nullptr, nullptr,
                            nullptr) == ERROR_SUCCESS;
    }

    std::wstring subkey_;
};

TEST_F(RememberedSettingsTest, SizeColumnWidthsAndSortComeBackAtTheNextOpen) {
    open_remembering();
    HWND window = editor().window();
    SetWindowPos(window, nullptr, 40, 30, 1300, 900, SWP_NOZORDER | SWP_NOACTIVATE);
    ListView_SetColumnWidth(controls().tree, 1, 333);
    ListView_SetColumnWidth(controls().tree, 4, 120);
    click_heading(2);
    click_heading(2); // Current Start, descending
    pump_messages_for(50ms);
    const SIZE size = window_size(window);
    const std::array<int, 5> widths = column_widths(controls().tree);
    close_editor();
    EXPECT_TRUE(has_value(L"WindowWidth"));
    EXPECT_TRUE(has_value(L"ColumnWidths"));

    open_remembering();
    const SIZE again = window_size(editor().window());
    EXPECT_NEAR(again.cx, size.cx, 1);
    EXPECT_NEAR(again.cy, size.cy, 1);
    const std::array<int, 5> widths_again = column_widths(controls().tree);
    EXPECT_NEAR(widths_again[1], 333, 1);
    EXPECT_NEAR(widths_again[4], 120, 1);
    EXPECT_NEAR(widths_again[0], widths[0], 1);
    EXPECT_EQ(editor().workspace().sort().column(), ServiceColumn::start);
    EXPECT_TRUE(editor().workspace().sort().descending());
    RECT place{};
    GetWindowRect(editor().window(), &place);
    EXPECT_EQ(place.left, 40);
    EXPECT_EQ(place.top, 30);
}

// Sizes are kept as at 96 DPI: what was taken at 200 % opens at 100 % with the
// same room for its text, half the pixels.
TEST_F(RememberedSettingsTest, SizesTakenAtTwiceTheScaleAreKeptAsAt96Dpi) {
    open_remembering();
    HWND window = editor().window();
    RECT now{};
    GetWindowRect(window, &now);
    RECT suggested{now.left, now.top, now.left + 2 * (now.right - now.left),
                   now.top + 2 * (now.bottom - now.top)};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
    pump_messages_for(30ms);
    ASSERT_EQ(editor().dpi(), 192u);
    SetWindowPos(window, nullptr, 0, 0, 1500, 1100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ListView_SetColumnWidth(controls().tree, 1, 400);
    pump_messages_for(30ms);
    const SIZE size = window_size(window);
    close_editor();

    DWORD width = 0;
    DWORD bytes = sizeof(width);
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, subkey_.c_str(), L"WindowWidth", RRF_RT_REG_DWORD,
                           nullptr, &width, &bytes),
              ERROR_SUCCESS);
    EXPECT_NEAR(static_cast<int>(width), size.cx / 2, 1);
    open_remembering(); // at 96 DPI again
    EXPECT_NEAR(column_widths(controls().tree)[1], 200, 1);
}

TEST_F(RememberedSettingsTest, APositionOnNoScreenIsIgnoredAndTheSizeStillCounts) {
    plant_dword(L"WindowLeft", -30000);
    plant_dword(L"WindowTop", -30000);
    plant_dword(L"WindowWidth", 1100);
    plant_dword(L"WindowHeight", 800);
    open_remembering();
    RECT place{};
    GetWindowRect(editor().window(), &place);
    EXPECT_GT(place.right, 0);
    EXPECT_GT(place.bottom, 0);
    EXPECT_TRUE(MonitorFromRect(&place, MONITOR_DEFAULTTONULL) != nullptr);
    const SIZE size = window_size(editor().window());
    EXPECT_NEAR(size.cx, from_96_dpi(1100, editor().dpi()), 1);
    EXPECT_NEAR(size.cy, from_96_dpi(800, editor().dpi()), 1);
    const std::vector<std::wstring> entries = log_entries_without_time();
    EXPECT_NE(std::find(entries.begin(), entries.end(),
                        L"The remembered window position is on no screen now; it is not used."),
              entries.end());
}

// Damaged values: the window opens as it does with nothing remembered.
TEST_F(RememberedSettingsTest, DamagedValuesAreIgnored) {
    open_editor({.scan = [](const std::wstring&) { return std::vector<ServiceMatch>{}; }});
    const SIZE plain_size = window_size(editor().window());
    const std::array<int, 5> plain_widths = column_widths(controls().tree);
    close_editor();

    const wchar_t width_text[] = L"1500";
    plant(L"WindowWidth", REG_SZ, width_text, sizeof(width_text));
    plant_dword(L"WindowHeight", 1000);
    const std::uint8_t three_bytes[] = {1, 2, 3};
    plant(L"ColumnWidths", REG_BINARY, three_bytes, sizeof(three_bytes));
    plant_dword(L"SortColumn", 11);
    plant_dword(L"SortDescending", 1);
    open_remembering();
    const SIZE size = window_size(editor().window());
    EXPECT_EQ(size.cx, plain_size.cx);
    EXPECT_EQ(size.cy, plain_size.cy);
    EXPECT_EQ(column_widths(controls().tree), plain_widths);
    EXPECT_FALSE(editor().workspace().sort().column().has_value());

    // An absurd width, a negative column and a column that does not exist are
    // no better; closing wrote the plain values back, so they are planted anew.
    close_editor();
    plant_dword(L"WindowWidth", 9000000);
    const std::int32_t negative_column[] = {100, -5, 100, 100, 100};
    plant(L"ColumnWidths", REG_BINARY, negative_column, sizeof(negative_column));
    plant_dword(L"SortColumn", 11);
    open_remembering();
    EXPECT_EQ(window_size(editor().window()).cx, plain_size.cx);
    EXPECT_EQ(column_widths(controls().tree), plain_widths);
    EXPECT_FALSE(editor().workspace().sort().column().has_value());
}

// The added columns' widths (a hidden one's too) and a sort by one of them
// come back as the five's do.
TEST_F(RememberedSettingsTest, AddedColumnsWidthsAndASortByOneComeBackAtTheNextOpen) {
    open_remembering();
    HWND list = controls().tree;
    const int description = static_cast<int>(ServiceColumn::description);
    const int process_id = static_cast<int>(ServiceColumn::process_id);
    menu_command(IDM_VIEW_COLUMN_DESCRIPTION);
    menu_command(IDM_VIEW_COLUMN_PROCESS_ID);
    ListView_SetColumnWidth(list, description, 217);
    ListView_SetColumnWidth(list, process_id, 133);
    menu_command(IDM_VIEW_COLUMN_DESCRIPTION); // hidden again, its width kept
    ListView_SetColumnWidth(list, static_cast<int>(ServiceColumn::image),
                            60); // Process ID in sight
    click_heading(process_id);
    click_heading(process_id); // Process ID, descending
    pump_messages_for(50ms);
    ASSERT_EQ(editor().workspace().sort().column(), ServiceColumn::process_id);
    close_editor();
    EXPECT_TRUE(has_value(L"AddedColumnWidths"));

    open_remembering();
    list = controls().tree;
    EXPECT_NEAR(ListView_GetColumnWidth(list, process_id), 133, 1);
    EXPECT_EQ(ListView_GetColumnWidth(list, description), 0) << "hidden stays hidden";
    EXPECT_EQ(editor().workspace().sort().column(), ServiceColumn::process_id);
    EXPECT_TRUE(editor().workspace().sort().descending());
    menu_command(IDM_VIEW_COLUMN_DESCRIPTION);
    EXPECT_NEAR(ListView_GetColumnWidth(list, description), 217, 1);
}

} // namespace
