// View > Columns: the added columns come and go through the menu, show the
// services console's words, and are remembered with the window's settings.
#include "support/editor_fixture.h"

#include "window/commands.h"

#include <commctrl.h>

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
