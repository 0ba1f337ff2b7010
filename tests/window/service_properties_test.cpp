// The table's Properties… on a seeded service: opened from the context menu
// and with Alt+Enter, its list read row by row, its focus and its size, and
// Escape and Close ending it.
#include "support/editor_fixture.h"

#include "support/dialog_driver.h"
#include "support/service_story.h"
#include "support/triggered_service.h"

#include <commctrl.h>

#include <future>
#include <string>
#include <utility>
#include <vector>

namespace {

using Rows = std::vector<std::pair<std::wstring, std::wstring>>;

const std::wstring TITLE = ServiceStory::DISPLAY + L" Properties";

enum class CloseBy { escape, close_button };

struct SeenProperties {
    bool found = false;
    Rows rows;
    bool focus_on_list = false;
    SIZE size_at_150{}; // the window's outer size at 150 %
    bool closed = false;
};

std::wstring item_text(HWND list, int row, int column) {
    wchar_t buffer[1024] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = static_cast<int>(std::size(buffer));
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return buffer;
}

// Waits on its own thread for the window, reads it, then closes it as asked.
std::future<SeenProperties> read_properties_then(CloseBy close_by,
                                                const std::wstring& title = TITLE) {
    return std::async(std::launch::async, [close_by, title] {
        SeenProperties seen;
        HWND window = nullptr;
        for (int tries = 0; tries < 500 && !window; ++tries) {
            window = find_process_window(title);
            std::this_thread::sleep_for(20ms);
        }
        if (!window)
            return seen;
        seen.found = true;
        std::this_thread::sleep_for(200ms);
        HWND list = FindWindowExW(window, nullptr, WC_LISTVIEWW, nullptr);
        const int count = ListView_GetItemCount(list);
        for (int row = 0; row < count; ++row)
            seen.rows.emplace_back(item_text(list, row, 0), item_text(list, row, 1));
        GUITHREADINFO thread{};
        thread.cbSize = sizeof(thread);
        GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread);
        seen.focus_on_list = thread.hwndFocus == list;
        RECT outer{};
        GetWindowRect(window, &outer);
        const UINT dpi = GetDpiForWindow(window);
        seen.size_at_150 = SIZE{MulDiv(outer.right - outer.left, 144, static_cast<int>(dpi)),
                                MulDiv(outer.bottom - outer.top, 144, static_cast<int>(dpi))};
        if (close_by == CloseBy::escape) {
            PostMessageW(list, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
            PostMessageW(list, WM_KEYUP, VK_ESCAPE, 0xC0010001);
        } else {
            PostMessageW(find_child_button(window, L"Close"), BM_CLICK, 0, 0);
        }
        for (int tries = 0; tries < 150 && !seen.closed; ++tries) {
            seen.closed = !IsWindow(window) || !IsWindowVisible(window);
            std::this_thread::sleep_for(20ms);
        }
        if (!seen.closed)
            PostMessageW(window, WM_CLOSE, 0, 0); // so that the test ends either way
        return seen;
    });
}

std::wstring value_of(const Rows& rows, const std::wstring& label) {
    for (const auto& [row_label, value] : rows)
        if (row_label == label)
            return value;
    return L"(no row " + label + L")";
}

class ServicePropertiesTest : public EditorTest {
  protected:
    void open_on_the_story() {
        open_editor();
        search_and_wait(ServiceStory::MAIN);
        ASSERT_EQ(column_texts(0), std::vector<std::wstring>{ServiceStory::MAIN});
        HWND list = controls().tree;
        ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        pump_messages_for(50ms);
        SetFocus(list);
    }

    ServiceStory story_;
};

TEST_F(ServicePropertiesTest, TheMenusPropertiesListsEveryFactAndEscapeClosesIt) {
    open_on_the_story();
    auto properties = read_properties_then(CloseBy::escape);
    MenuAnswerer menu(L"i");
    press_key(controls().tree, VK_F10, {.shift = true}, 100ms);
    const SeenMenu seen_menu = menu.result();
    ASSERT_TRUE(seen_menu.found);
    pump_messages_for(50ms);
    const SeenProperties seen = properties.get();
    ASSERT_TRUE(seen.found) << "no window titled " << testing::PrintToString(TITLE);
    EXPECT_TRUE(seen.focus_on_list);
    EXPECT_TRUE(seen.closed) << "Escape did not close the window";
    EXPECT_LE(seen.size_at_150.cx, 1400);
    EXPECT_LE(seen.size_at_150.cy, 1000 - 48); // above a taskbar
    const Rows expected = {
        {L"Service name", ServiceStory::MAIN},
        {L"Display name", ServiceStory::DISPLAY},
        {L"Description", ServiceStory::DESCRIPTION},
        {L"Path to executable", ServiceStory::IMAGE},
        {L"Log on as", ServiceStory::ACCOUNT},
        {L"Startup type", L"Automatic (Delayed Start)"},
        {L"Service status", L"Not known to the Service Control Manager"},
        {L"Process ID", L"(none)"},
        {L"Service type", L"0x00000050: own process, per-user template (USER_SERVICE)"},
        {L"Group", ServiceStory::GROUP},
        {L"Depends on", ServiceStory::BASE},
        {L"Depends on groups", ServiceStory::BASE_GROUP + L" (" + ServiceStory::BASE + L")"},
        {L"Dependents", ServiceStory::SIBLING},
        {L"Dependents through its group", ServiceStory::BY_GROUP},
        {L"First failure", L"Restart the Service after 60 seconds"},
        {L"Second failure", L"Restart the Service after 120 seconds"},
        {L"Subsequent failures", L"Take No Action"},
        {L"Reset fail count after", L"86400 seconds (1 day)"},
        {L"Program to run", ServiceStory::COMMAND},
        {L"Service SID type", L"Restricted"},
        {L"Required privileges", L"SeChangeNotifyPrivilege, SeImpersonatePrivilege"},
        {L"Protection", L"None"},
    };
    EXPECT_EQ(seen.rows, expected);
    EXPECT_TRUE(IsWindowEnabled(editor().window()));
}

TEST_F(ServicePropertiesTest, AltEnterOpensItAndCloseEndsIt) {
    open_on_the_story();
    auto properties = read_properties_then(CloseBy::close_button);
    press_key(controls().tree, VK_RETURN, {.alt = true}, 100ms);
    const SeenProperties seen = properties.get();
    ASSERT_TRUE(seen.found) << "Alt+Enter opened no window";
    EXPECT_EQ(value_of(seen.rows, L"Service name"), ServiceStory::MAIN);
    EXPECT_TRUE(seen.closed) << "Close did not close the window";
}

TEST_F(ServicePropertiesTest, TheItemIsGreyedUnlessExactlyOneRowIsSelected) {
    open_editor();
    search_and_wait(L"DorvanelStory");
    ASSERT_EQ(column_texts(0).size(), 4u);
    HWND list = controls().tree;
    for (const auto& [rows, enabled] :
         {std::pair{std::vector<int>{0}, true}, std::pair{std::vector<int>{0, 1}, false},
          std::pair{std::vector<int>{}, false}}) {
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
        for (int row : rows)
            ListView_SetItemState(list, row, LVIS_SELECTED, LVIS_SELECTED);
        pump_messages_for(50ms);
        SetFocus(list);
        MenuAnswerer menu(L"\x1B");
        press_key(list, VK_F10, {.shift = true}, 100ms);
        const SeenMenu seen = menu.result();
        ASSERT_TRUE(seen.found);
        const auto item =
            std::find(seen.items.begin(), seen.items.end(), L"Properties\u2026\tAlt+Enter");
        ASSERT_NE(item, seen.items.end());
        EXPECT_EQ(seen.enabled[static_cast<size_t>(item - seen.items.begin())], enabled)
            << rows.size() << " rows";
    }
}

// A service whose key holds TriggerInfo subkeys copied from Windows 10's own
// keys: each trigger is listed after the other facts, decoded.
TEST_F(ServicePropertiesTest, ListsEachTriggerOfTheServicesTriggerInfo) {
    const TriggeredService triggered;
    open_editor();
    search_and_wait(TriggeredService::NAME);
    ASSERT_EQ(column_texts(0), std::vector<std::wstring>{TriggeredService::NAME});
    HWND list = controls().tree;
    ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    pump_messages_for(50ms);
    SetFocus(list);
    auto properties =
        read_properties_then(CloseBy::escape, TriggeredService::DISPLAY + L" Properties");
    press_key(list, VK_RETURN, {.alt = true}, 100ms);
    const SeenProperties seen = properties.get();
    ASSERT_TRUE(seen.found) << "Alt+Enter opened no window";
    EXPECT_EQ(value_of(seen.rows, L"Startup type"), L"Manual (Trigger Start)");
    ASSERT_GE(seen.rows.size(), TriggeredService::ROWS.size());
    const Rows last(seen.rows.end() - static_cast<std::ptrdiff_t>(TriggeredService::ROWS.size()),
                    seen.rows.end());
    EXPECT_EQ(last, TriggeredService::ROWS);
    EXPECT_EQ(seen.rows[seen.rows.size() - TriggeredService::ROWS.size() - 1].first,
              L"Protection");
}

} // namespace
