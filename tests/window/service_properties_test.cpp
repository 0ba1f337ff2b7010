// The table's Properties… on a seeded service: opened from the context menu,
// with Alt+Enter, Return and a double click, the facts of its Details page
// read row by row, its focus and its size, Escape and Cancel ending it; the
// startup type changed through the window's runner, a real service stopped
// from its General page, and the window inside the work area at 150 and 200 %.
#include "support/editor_fixture.h"

#include "support/dialog_driver.h"
#include "support/registered_service.h"
#include "support/registry_fixture.h"
#include "support/screenshot.h"
#include "support/service_story.h"
#include "support/triggered_service.h"
#include "ui/ui_support.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <functional>
#include <future>
#include <optional>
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
    bool focus_on_tabs = false;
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

HWND wait_for_window(const std::wstring& title) {
    HWND window = nullptr;
    for (int tries = 0; tries < 1500 && !window; ++tries) {
        window = find_process_window(title);
        if (!window)
            std::this_thread::sleep_for(20ms);
    }
    return window;
}

// The control that follows the label with this text (the label's field).
HWND control_after_label(HWND window, const std::wstring& label) {
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (window_text(child) == label)
            return GetWindow(child, GW_HWNDNEXT);
    return nullptr;
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The window's thread answers a message sent to it within 5 s.
bool answers(HWND window) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result) != 0;
}

// Waits on its own thread for the window, reads it, then closes it as asked.
std::future<SeenProperties> read_properties_then(CloseBy close_by,
                                                 const std::wstring& title = TITLE) {
    return std::async(std::launch::async, [close_by, title] {
        SeenProperties seen;
        HWND window = wait_for_window(title);
        if (!window)
            return seen;
        seen.found = true;
        std::this_thread::sleep_for(200ms);
        HWND list = control_after_label(window, L"All &facts:");
        const int count = ListView_GetItemCount(list);
        for (int row = 0; row < count; ++row)
            seen.rows.emplace_back(item_text(list, row, 0), item_text(list, row, 1));
        GUITHREADINFO thread{};
        thread.cbSize = sizeof(thread);
        GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread);
        seen.focus_on_tabs =
            thread.hwndFocus == FindWindowExW(window, nullptr, WC_TABCONTROLW, nullptr);
        RECT outer{};
        GetWindowRect(window, &outer);
        const UINT dpi = GetDpiForWindow(window);
        seen.size_at_150 = SIZE{MulDiv(outer.right - outer.left, 144, static_cast<int>(dpi)),
                                MulDiv(outer.bottom - outer.top, 144, static_cast<int>(dpi))};
        if (close_by == CloseBy::escape) {
            PostMessageW(list, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
            PostMessageW(list, WM_KEYUP, VK_ESCAPE, 0xC0010001);
        } else {
            PostMessageW(find_child_button(window, L"Cancel"), BM_CLICK, 0, 0);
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
    EXPECT_TRUE(seen.focus_on_tabs);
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

TEST_F(ServicePropertiesTest, AltEnterOpensItAndCancelEndsIt) {
    open_on_the_story();
    auto properties = read_properties_then(CloseBy::close_button);
    press_key(controls().tree, VK_RETURN, {.alt = true}, 100ms);
    const SeenProperties seen = properties.get();
    ASSERT_TRUE(seen.found) << "Alt+Enter opened no window";
    EXPECT_EQ(value_of(seen.rows, L"Service name"), ServiceStory::MAIN);
    EXPECT_TRUE(seen.closed) << "Cancel did not close the window";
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
    EXPECT_EQ(seen.rows[seen.rows.size() - TriggeredService::ROWS.size() - 1].first, L"Protection");
}

// Return on a row (nothing else takes the table's Return) and a double click
// on a row open it; a double click below the rows does not.
TEST_F(ServicePropertiesTest, ReturnAndADoubleClickOnARowOpenIt) {
    open_on_the_story();
    HWND list = controls().tree;
    RECT row{};
    row.left = LVIR_LABEL;
    SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    RECT client{};
    GetClientRect(list, &client);
    // In the third column: the list view names the row of a double click
    // only on the first column's label, elsewhere the row is hit-tested.
    RECT cell{};
    ListView_GetSubItemRect(list, 0, 2, LVIR_BOUNDS, &cell);
    const LPARAM on_row = MAKELPARAM(cell.left + 5, (cell.top + cell.bottom) / 2);
    const LPARAM below_rows = MAKELPARAM(row.left + 5, client.bottom - 5);
    auto double_click = [&](LPARAM point) {
        return [list, point] {
            PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, point);
            PostMessageW(list, WM_LBUTTONUP, 0, point);
            PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
            PostMessageW(list, WM_LBUTTONUP, 0, point);
        };
    };
    const struct {
        const char* how;
        std::function<void()> act;
        bool opens;
    } cases[] = {
        {"Return", [&] { press_key(list, VK_RETURN, {}, 100ms); }, true},
        {"double click on the row", double_click(on_row), true},
        {"double click below the rows", double_click(below_rows), false},
    };
    ASSERT_GT(client.bottom - 5, row.bottom) << "no room below the one row";
    for (const auto& test : cases) {
        SCOPED_TRACE(test.how);
        if (test.opens) {
            auto properties = read_properties_then(CloseBy::escape);
            test.act();
            pump_messages_for(200ms);
            const SeenProperties seen = properties.get();
            ASSERT_TRUE(seen.found);
            EXPECT_EQ(value_of(seen.rows, L"Service name"), ServiceStory::MAIN);
        } else {
            // A window that opened would do so while the clicks are handled:
            // a watcher closes any, and the clicks are over once the queue is empty.
            std::atomic<bool> done = false;
            auto watcher = std::async(std::launch::async, [&] {
                bool seen = false;
                while (!done) {
                    if (HWND window = find_process_window(TITLE)) {
                        seen = true;
                        PostMessageW(window, WM_CLOSE, 0, 0);
                    }
                    std::this_thread::sleep_for(20ms);
                }
                return seen;
            });
            test.act();
            EXPECT_TRUE(pump_messages_until(
                [] { return HIWORD(GetQueueStatus(QS_POSTMESSAGE | QS_INPUT)) == 0; }, 30s));
            done = true;
            EXPECT_FALSE(watcher.get()) << "a double click below the rows opened Properties";
        }
        // Select the row again for the next case (a click below the rows clears it).
        ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        pump_messages_for(50ms);
        SetFocus(list);
    }
}

class PropertiesChangesTest : public ServicePropertiesTest {
  protected:
    void select_only(const std::wstring& name) {
        search_and_wait(name);
        ASSERT_EQ(column_texts(0), std::vector<std::wstring>{name});
        HWND list = controls().tree;
        ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        pump_messages_for(50ms);
        SetFocus(list);
    }
    std::vector<std::wstring> entries_since(size_t before) {
        auto entries = log_entries_without_time();
        return {entries.begin() + static_cast<std::ptrdiff_t>(before), entries.end()};
    }

    TemporaryProfile profile_{UntouchedStartTypes::already_saved};
};

struct SeenChange {
    bool found = false;
    bool apply_greyed_at_first = false;
    bool apply_enabled_after_choice = false;
    bool owner_answered = false;         // while the runner's box was up
    bool apply_enabled_after_no = false; // the choice stays after a declined change
    std::optional<unsigned long> start_after_no;
    std::vector<SeenDialog> boxes; // the declined confirmation, the accepted one, the summary
    bool closed = false;
};

// The General page's startup type set to Disabled: Apply asked through the
// window's runner and declined leaves the value and the choice; OK then asks
// again, backs the key up, writes and logs, as the table's "Set start type"
// does, and closes the dialog.
TEST_F(PropertiesChangesTest, TheStartupTypeIsChangedThroughTheWindowsRunner) {
    const std::wstring name = L"DorvanelPropsStart";
    TestKey key = TestKey::service(name);
    key.set_dword(L"Start", 3);
    key.set_dword(L"Type", 0x10);
    key.set_dword(L"ErrorControl", 1);
    key.set_text(L"DisplayName", name + L" display");
    open_editor();
    select_only(name);
    HWND owner = editor().window();
    auto driver = std::async(std::launch::async, [&] {
        SeenChange seen;
        HWND window = wait_for_window(name + L" display Properties");
        if (!window)
            return seen;
        seen.found = true;
        HWND startup = control_after_label(window, L"Startup t&ype:");
        HWND apply = find_child_button(window, L"Apply");
        seen.apply_greyed_at_first = !IsWindowEnabled(apply);
        SendMessageW(startup, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(L"Disabled"));
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(startup), CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(startup));
        seen.apply_enabled_after_choice = IsWindowEnabled(apply) != FALSE;
        {
            DialogAnswerer no(L"Confirm registry write", L"No");
            PostMessageW(apply, BM_CLICK, 0, 0);
            if (wait_until([] { return find_process_window(L"Confirm registry write"); }))
                seen.owner_answered = answers(owner);
            seen.boxes.push_back(no.result());
        }
        wait_until([&] { return IsWindowEnabled(window) != FALSE; });
        seen.apply_enabled_after_no = IsWindowEnabled(apply) != FALSE;
        seen.start_after_no = service_start(name);
        DialogAnswerer yes(L"Confirm registry write", L"Yes");
        DialogAnswerer updated(L"Registry updated", L"OK");
        PostMessageW(find_child_button(window, L"OK"), BM_CLICK, 0, 0);
        seen.boxes.push_back(yes.result());
        seen.boxes.push_back(updated.result());
        seen.closed = wait_until([&] { return !IsWindow(window) || !IsWindowVisible(window); });
        return seen;
    });
    UnansweredBoxCloser closer; // a box the driver did not expect must not hold the test
    const size_t before = log_line_count();
    press_key(controls().tree, VK_RETURN, {}, 100ms);
    const SeenChange seen = driver.get();
    EXPECT_EQ(closer.unanswered().size(), 0u);
    ASSERT_TRUE(seen.found);
    EXPECT_TRUE(seen.apply_greyed_at_first);
    EXPECT_TRUE(seen.apply_enabled_after_choice);
    ASSERT_EQ(seen.boxes.size(), 3u);
    EXPECT_TRUE(seen.boxes[0].found) << "Apply asked nothing";
    EXPECT_TRUE(seen.boxes[1].found) << "OK did not ask again";
    EXPECT_TRUE(seen.boxes[2].found);
    EXPECT_TRUE(seen.owner_answered);
    EXPECT_TRUE(seen.apply_enabled_after_no);
    EXPECT_EQ(seen.start_after_no, std::optional<unsigned long>(3));
    EXPECT_TRUE(seen.closed) << "OK did not close the window after applying";
    EXPECT_EQ(service_start(name), std::optional<unsigned long>(4));
    EXPECT_EQ(profile_.backup_files().size(), 1u);
    const std::vector<std::wstring> entries = entries_since(before);
    const std::wstring line = L"Set HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\" +
                              name + L"\\Start: 3 -> 4 (Disabled)";
    EXPECT_EQ(std::count(entries.begin(), entries.end(), line), 1)
        << testing::PrintToString(entries);
}

struct SeenStop {
    bool found = false;
    bool stop_enabled = false;
    bool start_greyed = false;
    bool start_enabled_after = false; // the page read the service again
    std::wstring status_after;
    bool owner_answered = false;
};

// A running service stopped with the General page's Stop, through the
// table's own service command (its log lines), the window answering while
// the stop is waited for; the page then offers Start.
TEST_F(PropertiesChangesTest, StopStopsARunningServiceAndThePageFollows) {
    const std::wstring name = L"DorvanelPropsStop";
    RegisteredService registered(name);
    ASSERT_TRUE(registered.start());
    open_editor();
    select_only(name);
    HWND owner = editor().window();
    auto driver = std::async(std::launch::async, [&] {
        SeenStop seen;
        HWND window = wait_for_window(name + L" display Properties");
        if (!window)
            return seen;
        seen.found = true;
        HWND start = find_child_button(window, L"Start");
        HWND stop = find_child_button(window, L"Stop");
        seen.stop_enabled = IsWindowEnabled(stop) != FALSE;
        seen.start_greyed = !IsWindowEnabled(start);
        PostMessageW(stop, BM_CLICK, 0, 0);
        seen.owner_answered = answers(owner);
        seen.start_enabled_after = wait_until([&] { return IsWindowEnabled(start) != FALSE; });
        seen.status_after = window_text(control_after_label(window, L"Service status:"));
        PostMessageW(find_child_button(window, L"Cancel"), BM_CLICK, 0, 0);
        wait_until([&] { return !IsWindowVisible(window); });
        return seen;
    });
    UnansweredBoxCloser closer; // a failure's box must not hold the test
    const size_t before = log_line_count();
    press_key(controls().tree, VK_RETURN, {}, 100ms);
    const SeenStop seen = driver.get();
    EXPECT_EQ(closer.unanswered().size(), 0u);
    ASSERT_TRUE(seen.found);
    EXPECT_TRUE(seen.stop_enabled);
    EXPECT_TRUE(seen.start_greyed);
    EXPECT_TRUE(seen.owner_answered);
    EXPECT_TRUE(seen.start_enabled_after);
    EXPECT_EQ(seen.status_after, L"Stopped");
    EXPECT_EQ(registered.state(), static_cast<DWORD>(SERVICE_STOPPED));
    EXPECT_EQ(entries_since(before),
              (std::vector<std::wstring>{L"Stopping " + name + L"...", name + L" stopped."}));
}

struct SeenPause {
    bool found = false;
    bool pause_enabled = false;
    bool resume_greyed = false;
    std::wstring status_paused;
    bool resume_enabled_when_paused = false;
    std::wstring status_resumed;
};

// A service that takes pause and continue: Pause pauses it and the page then
// offers Resume, which runs it again; each step in the log.
TEST_F(PropertiesChangesTest, PauseAndResumeFollowTheAcceptedControls) {
    const std::wstring name = L"DorvanelPropsPausable";
    RegisteredService registered(name);
    ASSERT_TRUE(registered.start());
    open_editor();
    select_only(name);
    auto driver = std::async(std::launch::async, [&] {
        SeenPause seen;
        HWND window = wait_for_window(name + L" display Properties");
        if (!window)
            return seen;
        seen.found = true;
        HWND pause = find_child_button(window, L"Pause");
        HWND resume = find_child_button(window, L"Resume");
        HWND status = control_after_label(window, L"Service status:");
        seen.pause_enabled = IsWindowEnabled(pause) != FALSE;
        seen.resume_greyed = !IsWindowEnabled(resume);
        PostMessageW(pause, BM_CLICK, 0, 0);
        seen.resume_enabled_when_paused =
            wait_until([&] { return IsWindowEnabled(resume) != FALSE; });
        seen.status_paused = window_text(status);
        PostMessageW(resume, BM_CLICK, 0, 0);
        wait_until([&] { return IsWindowEnabled(pause) != FALSE; });
        seen.status_resumed = window_text(status);
        PostMessageW(find_child_button(window, L"Cancel"), BM_CLICK, 0, 0);
        wait_until([&] { return !IsWindowVisible(window); });
        return seen;
    });
    UnansweredBoxCloser closer; // a failure's box must not hold the test
    const size_t before = log_line_count();
    press_key(controls().tree, VK_RETURN, {}, 100ms);
    const SeenPause seen = driver.get();
    EXPECT_EQ(closer.unanswered().size(), 0u);
    ASSERT_TRUE(seen.found);
    EXPECT_TRUE(seen.pause_enabled);
    EXPECT_TRUE(seen.resume_greyed);
    EXPECT_TRUE(seen.resume_enabled_when_paused);
    EXPECT_EQ(seen.status_paused, L"Paused");
    EXPECT_EQ(seen.status_resumed, L"Running");
    EXPECT_EQ(registered.state(), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_EQ(entries_since(before),
              (std::vector<std::wstring>{L"Pausing " + name + L"...", name + L" paused.",
                                         L"Resuming " + name + L"...", name + L" resumed."}));
}

struct FitCase {
    UINT dpi;
    RECT work_area;
    const wchar_t* shot;
};

struct SeenFit {
    bool found = false;
    RECT outer{};
    std::vector<std::wstring> outside; // controls of the General page not inside the page
};

// At 100, 150 and 200 % on the work area of a 1920×1080 screen (and a
// 1366×768 one at 150 %) the window is inside the work area and every
// control of the General page inside the tabs' page, above OK; the
// screenshots are saved beside the test program for a person to look at.
TEST_F(ServicePropertiesTest, FitsTheWorkAreaAtEveryScale) {
    const FitCase cases[] = {
        {96, {0, 0, 1920, 1040}, L"properties_100.bmp"},
        {144, {0, 0, 1920, 1040}, L"properties_150.bmp"},
        {192, {0, 0, 1920, 1040}, L"properties_200.bmp"},
        {144, {0, 0, 1366, 728}, L"properties_150_small.bmp"},
    };
    for (const FitCase& test : cases) {
        open_editor({.work_area = test.work_area});
        HWND window = editor().window();
        if (test.dpi != 96) {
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
        search_and_wait(ServiceStory::MAIN);
        HWND list = controls().tree;
        ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        pump_messages_for(50ms);
        SetFocus(list);
        auto driver = std::async(std::launch::async, [&] {
            SeenFit seen;
            HWND dialog = wait_for_window(TITLE);
            if (!dialog)
                return seen;
            seen.found = true;
            std::this_thread::sleep_for(300ms);
            GetWindowRect(dialog, &seen.outer);
            HWND tabs = FindWindowExW(dialog, nullptr, WC_TABCONTROLW, nullptr);
            RECT page{};
            GetWindowRect(tabs, &page);
            RECT ok{};
            GetWindowRect(find_child_button(dialog, L"OK"), &ok);
            for (HWND child = GetWindow(dialog, GW_CHILD); child;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                if (child == tabs || !IsWindowVisible(child) || GetParent(child) != dialog)
                    continue;
                RECT box{};
                GetWindowRect(child, &box);
                const bool dialog_button = box.top >= page.bottom;
                const bool inside = dialog_button
                                        ? box.bottom <= seen.outer.bottom
                                        : box.left >= page.left && box.right <= page.right &&
                                              box.top >= page.top && box.bottom <= page.bottom &&
                                              box.bottom <= ok.top;
                if (!inside)
                    seen.outside.push_back(window_text(child));
            }
            save_bitmap(capture_screen(seen.outer), test.shot);
            PostMessageW(dialog, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
            PostMessageW(find_child_button(dialog, L"Cancel"), BM_CLICK, 0, 0);
            wait_until([&] { return !IsWindowVisible(dialog); });
            return seen;
        });
        press_key(list, VK_RETURN, {}, 100ms);
        const SeenFit seen = driver.get();
        ASSERT_TRUE(seen.found) << test.dpi;
        const RECT& area = test.work_area;
        EXPECT_TRUE(seen.outer.left >= area.left && seen.outer.top >= area.top &&
                    seen.outer.right <= area.right && seen.outer.bottom <= area.bottom)
            << test.dpi << " DPI: " << seen.outer.left << "," << seen.outer.top << " "
            << seen.outer.right << "," << seen.outer.bottom;
        EXPECT_EQ(seen.outside, std::vector<std::wstring>{}) << test.dpi << " DPI";
        close_editor();
    }
}

std::wstring tree_text(HWND tree, HTREEITEM item) {
    wchar_t buffer[512] = {};
    TVITEMW read{};
    read.mask = TVIF_TEXT;
    read.hItem = item;
    read.pszText = buffer;
    read.cchTextMax = static_cast<int>(std::size(buffer));
    TreeView_GetItem(tree, &read);
    return buffer;
}

// The texts of one level of a tree: the root's, or an item's once opened.
std::vector<std::wstring> tree_level(HWND tree, HTREEITEM parent) {
    std::vector<std::wstring> texts;
    HTREEITEM item = parent ? TreeView_GetChild(tree, parent) : TreeView_GetRoot(tree);
    for (; item; item = TreeView_GetNextSibling(tree, item))
        texts.push_back(tree_text(tree, item));
    return texts;
}

HTREEITEM tree_item(HWND tree, const std::wstring& text) {
    for (HTREEITEM item = TreeView_GetRoot(tree); item; item = TreeView_GetNextSibling(tree, item))
        if (tree_text(tree, item) == text)
            return item;
    return nullptr;
}

struct SeenTrees {
    bool found = false;
    std::vector<std::wstring> depends_on;
    std::vector<std::wstring> group_opened; // the base group's members, once opened
    std::vector<std::wstring> dependents;
    std::vector<std::wstring> repeated_keys; // access keys used twice
};

// The Dependencies page: what the story's main service depends on (a
// service and a group) and what depends on it, as trees whose items open
// one level at a time; and no access key of the window is used twice.
TEST_F(ServicePropertiesTest, DependenciesAreTreesAndAccessKeysAreUnique) {
    open_on_the_story();
    auto driver = std::async(std::launch::async, [] {
        SeenTrees seen;
        HWND window = wait_for_window(TITLE);
        if (!window)
            return seen;
        seen.found = true;
        std::this_thread::sleep_for(200ms);
        HWND tabs = FindWindowExW(window, nullptr, WC_TABCONTROLW, nullptr);
        TabCtrl_SetCurSel(tabs, 3);
        NMHDR change{tabs, static_cast<UINT_PTR>(GetDlgCtrlID(tabs)),
                     static_cast<UINT>(TCN_SELCHANGE)};
        SendMessageW(window, WM_NOTIFY, change.idFrom, reinterpret_cast<LPARAM>(&change));
        HWND depends =
            control_after_label(window, L"This service depends &on these system components:");
        HWND dependents =
            control_after_label(window, L"These system components depe&nd on this service:");
        seen.depends_on = tree_level(depends, nullptr);
        if (HTREEITEM group = tree_item(depends, ServiceStory::BASE_GROUP + L" (group)")) {
            SendMessageW(depends, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(group));
            seen.group_opened = tree_level(depends, group);
        }
        seen.dependents = tree_level(dependents, nullptr);
        save_bitmap(capture_screen([&] {
                        RECT outer{};
                        GetWindowRect(window, &outer);
                        return outer;
                    }()),
                    L"properties_dependencies.bmp");
        std::vector<wchar_t> keys;
        for (HWND child = GetWindow(window, GW_CHILD); child;
             child = GetWindow(child, GW_HWNDNEXT)) {
            const std::wstring text = window_text(child);
            const size_t mark = text.find(L'&');
            if (mark == std::wstring::npos || mark + 1 >= text.size())
                continue;
            const wchar_t key = static_cast<wchar_t>(towlower(text[mark + 1]));
            if (std::find(keys.begin(), keys.end(), key) != keys.end())
                seen.repeated_keys.push_back(text);
            keys.push_back(key);
        }
        PostMessageW(find_child_button(window, L"Cancel"), BM_CLICK, 0, 0);
        wait_until([&] { return !IsWindowVisible(window); });
        return seen;
    });
    press_key(controls().tree, VK_RETURN, {}, 100ms);
    const SeenTrees seen = driver.get();
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.depends_on, (std::vector<std::wstring>{ServiceStory::BASE,
                                                          ServiceStory::BASE_GROUP + L" (group)"}));
    EXPECT_EQ(seen.group_opened, std::vector<std::wstring>{ServiceStory::BASE});
    EXPECT_EQ(seen.dependents,
              (std::vector<std::wstring>{ServiceStory::SIBLING, ServiceStory::BY_GROUP}));
    EXPECT_EQ(seen.repeated_keys, std::vector<std::wstring>{});
}

} // namespace
