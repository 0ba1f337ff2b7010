// View > Columns: the added columns come and go through the menu, show the
// services console's words, and are remembered with the window's settings.
#include "support/editor_fixture.h"

#include "support/screenshot.h"
#include "window/commands.h"

#include <commctrl.h>

#include <cstdio>
#include <filesystem>

namespace {

constexpr wchar_t TEST_SETTINGS_PARENT[] = L"Software\\DorvanelTests";

ServiceMatch service(std::wstring key, unsigned start, unsigned type, std::wstring account) {
    ServiceMatch match;
    match.key = std::move(key);
    match.display = match.key + L" display";
    match.description = L"About " + match.key;
    match.start = WholeNumber::from_unsigned(start);
    if (start == 2)
        match.delayed_autostart = WholeNumber::from_unsigned(1);
    match.type = WholeNumber::from_unsigned(type);
    match.object_name = std::move(account);
    match.image = L"C:\\" + match.key + L".exe";
    return match;
}

std::vector<ServiceMatch> services() {
    return {service(L"col_delayed", 2, 0x20, L"NT AUTHORITY\\LocalService"),
            service(L"col_driver", 1, 0x1, L"\\Driver\\col_driver"),
            service(L"col_manual", 3, 0x10, L"")};
}

class AddedColumnsTest : public EditorTest {
  protected:
    void SetUp() override {
        subkey_ = std::wstring(TEST_SETTINGS_PARENT) + L"\\Columns" +
                  std::to_wstring(GetCurrentProcessId());
        RegDeleteTreeW(HKEY_CURRENT_USER, subkey_.c_str());
    }
    void TearDown() override {
        EditorTest::TearDown();
        RegDeleteTreeW(HKEY_CURRENT_USER, subkey_.c_str());
    }
    void open_remembering() {
        open_editor({.scan = [](const std::wstring&) { return services(); },
                     .settings_key = L"HKCU\\" + subkey_});
        search_and_wait(L"col");
    }
    int width_of(ServiceColumn column) {
        return ListView_GetColumnWidth(controls().tree, static_cast<int>(column));
    }
    std::wstring heading_of(ServiceColumn column) {
        wchar_t text[64] = {};
        LVCOLUMNW heading{};
        heading.mask = LVCF_TEXT;
        heading.pszText = text;
        heading.cchTextMax = 64;
        ListView_GetColumn(controls().tree, static_cast<int>(column), &heading);
        return text;
    }
    bool ticked(UINT id) {
        HMENU bar = GetMenu(editor().window());
        HMENU view = GetSubMenu(bar, 2); // File, Edit, View
        HMENU columns = GetSubMenu(view, GetMenuItemCount(view) - 1);
        update_menu_items(columns, editor());
        return (GetMenuState(columns, id, MF_BYCOMMAND) & MF_CHECKED) != 0;
    }
    std::wstring subkey_;
};

TEST_F(AddedColumnsTest, EachColumnComesThroughTheMenuWithItsTextsAndIsRemembered) {
    open_remembering();
    struct Case {
        UINT command;
        ServiceColumn column;
        const wchar_t* heading;
        std::vector<std::wstring> texts; // in the found order
    };
    const Case cases[] = {
        {IDM_VIEW_COLUMN_DESCRIPTION,
         ServiceColumn::description,
         L"Description",
         {L"About col_delayed", L"About col_driver", L"About col_manual"}},
        {IDM_VIEW_COLUMN_LOG_ON_AS,
         ServiceColumn::log_on_as,
         L"Log On As",
         {L"Local Service", L"", L"Local System"}},
        {IDM_VIEW_COLUMN_TYPE,
         ServiceColumn::type,
         L"Type",
         {L"Share process", L"Kernel driver", L"Own process"}},
        {IDM_VIEW_COLUMN_STARTUP_TYPE,
         ServiceColumn::startup_type,
         L"Startup Type",
         {L"Automatic (Delayed Start)", L"System", L"Manual"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(width_of(c.column), 0) << "off by default: " << c.command;
        EXPECT_FALSE(ticked(c.command));
    }
    for (const Case& c : cases) {
        menu_command(c.command);
        EXPECT_GT(width_of(c.column), 0) << c.command;
        EXPECT_TRUE(ticked(c.command)) << c.command;
        EXPECT_EQ(heading_of(c.column), c.heading);
        EXPECT_EQ(column_texts(static_cast<int>(c.column)), c.texts) << c.command;
    }
    EXPECT_GT(width_of(ServiceColumn::key), 0) << "the five stay";
    EXPECT_GT(width_of(ServiceColumn::status), 0);

    menu_command(IDM_VIEW_COLUMN_LOG_ON_AS); // off again
    EXPECT_EQ(width_of(ServiceColumn::log_on_as), 0);
    EXPECT_FALSE(ticked(IDM_VIEW_COLUMN_LOG_ON_AS));
    close_editor();

    open_remembering();
    EXPECT_GT(width_of(ServiceColumn::description), 0);
    EXPECT_EQ(width_of(ServiceColumn::log_on_as), 0);
    EXPECT_GT(width_of(ServiceColumn::type), 0);
    EXPECT_GT(width_of(ServiceColumn::startup_type), 0);
    EXPECT_TRUE(ticked(IDM_VIEW_COLUMN_STARTUP_TYPE));
}

} // namespace

namespace {

// Brings the window to this DPI as Windows does when it moves to a monitor
// of that scale (Microsoft Learn, "WM_DPICHANGED message": the suggested
// rectangle is in the new DPI's pixels).
void change_dpi(HWND window, UINT from, UINT to) {
    RECT now{};
    GetWindowRect(window, &now);
    RECT suggested{
        now.left, now.top,
        now.left + MulDiv(now.right - now.left, static_cast<int>(to), static_cast<int>(from)),
        now.top + MulDiv(now.bottom - now.top, static_cast<int>(to), static_cast<int>(from))};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(&suggested));
}

} // namespace

// The table with every added column at 100, 150 and 200 %, saved for a person
// to look at: the columns keep their room at each scale and the rows stay many.
TEST_F(AddedColumnsTest, ScreenshotsOfTheAddedColumnsAtThreeScales) {
    open_editor({.scan = [](const std::wstring&) { return services(); },
                 .work_area = RECT{0, 0, 1600, 1200}});
    HWND window = editor().window();
    SetWindowPos(window, nullptr, 0, 0, 1600, 1150, SWP_NOZORDER | SWP_NOACTIVATE);
    search_and_wait(L"col");
    for (UINT command :
         {IDM_VIEW_COLUMN_DESCRIPTION, IDM_VIEW_COLUMN_LOG_ON_AS, IDM_VIEW_COLUMN_TYPE,
          IDM_VIEW_COLUMN_STARTUP_TYPE, IDM_VIEW_COLUMN_IN_EFFECT, IDM_VIEW_COLUMN_PROCESS_ID})
        menu_command(command);
    const int startup_at_96 = width_of(ServiceColumn::startup_type);
    UINT dpi = 96;
    for (UINT scale : {96u, 144u, 192u}) {
        if (scale != dpi)
            change_dpi(window, dpi, scale);
        dpi = scale;
        pump_messages_for(100ms);
        ASSERT_EQ(editor().dpi(), scale);
        EXPECT_NEAR(width_of(ServiceColumn::startup_type),
                    MulDiv(startup_at_96, static_cast<int>(scale), 96), 2)
            << scale;
        EXPECT_EQ(column_texts(static_cast<int>(ServiceColumn::startup_type))[0],
                  L"Automatic (Delayed Start)");
        const std::wstring file = L"added_columns_" + std::to_wstring(scale * 100 / 96) + L".bmp";
        // Scrolled to the right end, where the added columns stand after ImagePath.
        ListView_Scroll(controls().tree, 10000, 0);
        save_bitmap(capture_painted_window(window), file);
        EXPECT_TRUE(std::filesystem::exists(beside_test_program(file)));
    }
}

// A size remembered at 150 % opens at the same logical size at 200 %, so
// the table keeps room for rows, within the work area.
TEST_F(AddedColumnsTest, ASizeRememberedAt150PercentKeepsItsRowsAt200Percent) {
    auto open_at = [&](UINT dpi) {
        open_editor({.scan = [](const std::wstring&) { return services(); },
                     .work_area = RECT{0, 0, 1920, 1080},
                     .settings_key = L"HKCU\\" + subkey_});
        if (dpi != 96)
            change_dpi(editor().window(), 96, dpi);
        pump_messages_for(100ms);
        return editor().window();
    };
    HWND window = open_at(144);
    SetWindowPos(window, nullptr, 0, 0, 1440, 1000, SWP_NOZORDER | SWP_NOACTIVATE);
    pump_messages_for(100ms);
    const int rows_at_150 = ListView_GetCountPerPage(controls().tree);
    close_editor();

    window = open_at(192);
    RECT rect{};
    GetWindowRect(window, &rect);
    EXPECT_LE(rect.bottom - rect.top, 1080);
    const int rows_at_200 = ListView_GetCountPerPage(controls().tree);
    std::printf("[ figures  ] table rows: %d at 150 %%, %d at 200 %%\n", rows_at_150, rows_at_200);
    EXPECT_GE(rows_at_200, 10);
}
