// The menu bar's commands: each one where a user looks for it, greyed when it
// cannot run, and doing the same through its menu item and its key.
#include "support/editor_fixture.h"

#include "dialogs/help_menu.h"
#include "window/commands.h"
#include "window/control_ids.h"

#include <app_config.h>

#include <commctrl.h>

#include <functional>
#include <unordered_map>

namespace {

struct MenuPlace {
    std::wstring top; // the bar's menu title, without '&'
    HMENU menu = nullptr;
    int position = -1;
};

std::wstring without_ampersand(std::wstring text) {
    std::erase(text, L'&');
    return text;
}

bool find_item(HMENU menu, UINT id, MenuPlace& place) {
    for (int position = 0; position < GetMenuItemCount(menu); ++position) {
        if (HMENU inner = GetSubMenu(menu, position)) {
            if (find_item(inner, id, place))
                return true;
        } else if (GetMenuItemID(menu, position) == id) {
            place.menu = menu;
            place.position = position;
            return true;
        }
    }
    return false;
}

// Where the command stands in the bar; nothing when it is not there.
std::optional<MenuPlace> place_in_bar(HMENU bar, UINT id) {
    for (int top = 0; top < GetMenuItemCount(bar); ++top) {
        MenuPlace place;
        if (!find_item(GetSubMenu(bar, top), id, place))
            continue;
        wchar_t title[32] = {};
        GetMenuStringW(bar, static_cast<UINT>(top), title, 32, MF_BYPOSITION);
        place.top = without_ampersand(title);
        return place;
    }
    return std::nullopt;
}

std::vector<ServiceMatch> three_services() {
    return {{L"charlie", L"Charlie", WholeNumber::from_unsigned(4), L"c.exe", L""},
            {L"alpha", L"Alpha", WholeNumber::from_unsigned(3), L"a.exe", L""},
            {L"bravo", L"Bravo", WholeNumber::from_unsigned(2), L"b.exe", L""}};
}

std::wstring menu_text(HMENU menu, UINT position) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, position, text, 128, MF_BYPOSITION);
    return text;
}

struct MenuEntry {
    UINT type;
    UINT id;
    std::wstring text;
};

MenuEntry entry_at(HMENU menu, UINT position) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_ID;
    EXPECT_TRUE(GetMenuItemInfoW(menu, position, TRUE, &info));
    return MenuEntry{info.fType, info.wID, menu_text(menu, position)};
}

} // namespace

TEST(HelpMenu, BarHoldsOneHelpMenuWithItsEntriesInOrder) {
    // The Help menu alone, as the main bar builds it.
    HMENU bar = create_menu_bar(std::span(&help_menu_layout(), 1));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(GetMenuItemCount(bar), 1);
    EXPECT_EQ(without_ampersand(menu_text(bar, 0)), L"Help");
    HMENU help = GetSubMenu(bar, 0);
    ASSERT_NE(help, nullptr);

    const MenuEntry expected[] = {
        {MFT_STRING, IDM_HELP_VISIT_WEBSITE, L"&Visit Website"},
        {MFT_STRING, IDM_HELP_USER_MANUAL, L"User &Manual"},
        {MFT_STRING, IDM_HELP_DONATE, L"&Donate"},
        {MFT_SEPARATOR, 0, L""},
        {MFT_STRING, IDM_HELP_ABOUT, L"&About\u2026"},
    };
    ASSERT_EQ(GetMenuItemCount(help), static_cast<int>(std::size(expected)));
    for (UINT position = 0; position < std::size(expected); ++position) {
        SCOPED_TRACE(position);
        MenuEntry entry = entry_at(help, position);
        EXPECT_EQ(entry.type & MFT_SEPARATOR, expected[position].type & MFT_SEPARATOR);
        if (expected[position].type != MFT_SEPARATOR) {
            EXPECT_EQ(entry.id, expected[position].id);
            EXPECT_EQ(entry.text, expected[position].text);
        }
    }
    EXPECT_TRUE(DestroyMenu(bar));
}

class CommandsTest : public EditorTest {
  public:
    // For the table of cases below.
    using EditorTest::column_texts;
    using EditorTest::controls;
    using EditorTest::editor;
    using EditorTest::log_entries_without_time;
    using EditorTest::selected_keys;

    void open_with_rows() {
        open_editor({.scan = [](const std::wstring&) { return three_services(); },
                     .open_url = [this](const std::wstring& url) { opened_.push_back(url); }});
        search_and_wait(L"");
    }
    // What the item shows when its menu opens: enabled, and ticked.
    std::pair<bool, bool> item_state(UINT id) {
        std::optional<MenuPlace> place = place_in_bar(GetMenu(editor().window()), id);
        if (!place)
            return {false, false};
        SendMessageW(editor().window(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(place->menu), 0);
        UINT state = GetMenuState(place->menu, static_cast<UINT>(place->position), MF_BYPOSITION);
        return {!(state & (MF_GRAYED | MF_DISABLED)), (state & MF_CHECKED) != 0};
    }
    void select_rows(std::vector<int> rows) {
        HWND list = controls().tree;
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
        for (int row : rows)
            ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED,
                                  LVIS_SELECTED | LVIS_FOCUSED);
        pump_messages_for(50ms);
        SetFocus(list);
    }

    std::vector<std::wstring> opened_;
};

// Each command: its menu, its key (where it has one), and what it does, checked
// once through the menu and once through the key from a fresh start.
TEST_F(CommandsTest, EachCommandWorksThroughItsMenuAndItsKey) {
    struct Case {
        const char* name;
        UINT id;
        const wchar_t* menu;
        std::optional<std::pair<WPARAM, Keys>> key;
        std::function<void(CommandsTest&)> before;
        std::function<bool(CommandsTest&)> done;
    };
    auto in_table = [](CommandsTest& test) {
        test.select_rows({0});
        SetFocus(test.controls().tree);
    };
    const std::vector<Case> cases = {
        {"copy", IDM_EDIT_COPY, L"Edit", std::pair{WPARAM{'C'}, Keys{.control = true}}, in_table,
         [](CommandsTest&) {
             return clipboard_text().starts_with(L"Registry Key\t") &&
                    clipboard_text().find(L"\r\ncharlie\t") != std::wstring::npos;
         }},
        {"select all", IDM_EDIT_SELECT_ALL, L"Edit", std::pair{WPARAM{'A'}, Keys{.control = true}},
         in_table, [](CommandsTest& test) { return test.selected_keys().size() == 3; }},
        {"find", IDM_EDIT_FIND, L"Edit", std::pair{WPARAM{'F'}, Keys{.control = true}}, in_table,
         [](CommandsTest& test) { return GetFocus() == test.controls().search_entry; }},
        {"copy current value", IDM_EDIT_COPY_CURRENT_VALUE, L"Edit", std::nullopt,
         [](CommandsTest& test) { test.editor().set_current_value_var(L"4 - Disabled (shown)"); },
         [](CommandsTest&) { return clipboard_text() == L"4 - Disabled (shown)"; }},
        {"refresh", IDM_VIEW_REFRESH, L"View", std::pair{WPARAM{VK_F5}, Keys{}}, in_table,
         [](CommandsTest& test) {
             auto entries = test.log_entries_without_time();
             return entries.size() >= 2 &&
                    entries[entries.size() - 2] == L"Searching services registry...";
         }},
        {"sort by display name", IDM_VIEW_SORT_BY_DISPLAY, L"View", std::nullopt, nullptr,
         [](CommandsTest& test) {
             return test.column_texts(1) ==
                    std::vector<std::wstring>{L"Alpha", L"Bravo", L"Charlie"};
         }},
        {"manual", IDM_HELP_USER_MANUAL, L"Help", std::pair{WPARAM{VK_F1}, Keys{}}, nullptr,
         [](CommandsTest& test) {
             return test.opened_ == std::vector<std::wstring>{USER_MANUAL_URL};
         }},
        {"exit", IDM_FILE_EXIT, L"File", std::nullopt, nullptr,
         [](CommandsTest& test) { return !IsWindow(test.editor().window()); }},
    };
    for (const Case& test : cases) {
        for (bool by_key : {false, true}) {
            if (by_key && !test.key)
                continue;
            SCOPED_TRACE(std::string(test.name) + (by_key ? " by key" : " by menu"));
            if (OpenClipboard(nullptr)) {
                EmptyClipboard();
                CloseClipboard();
            }
            opened_.clear();
            open_with_rows();
            std::optional<MenuPlace> place = place_in_bar(GetMenu(editor().window()), test.id);
            ASSERT_TRUE(place.has_value());
            EXPECT_EQ(place->top, test.menu);
            if (test.before)
                test.before(*this);
            if (by_key)
                press_key(GetFocus(), test.key->first, test.key->second);
            else
                menu_command(test.id);
            pump_messages_until([&] { return test.done(*this); }, 30s);
            EXPECT_TRUE(test.done(*this));
            close_editor();
        }
    }
}

TEST_F(CommandsTest, MenusGreyWhatCannotRunAndTickTheSortAndStartType) {
    open_editor({.scan = [](const std::wstring&) { return three_services(); }});
    // Nothing listed, nothing changed: nothing to copy, export or undo.
    for (UINT id :
         std::initializer_list<UINT>{IDM_EDIT_COPY, IDM_EDIT_SELECT_ALL, IDM_FILE_EXPORT_CSV,
                                     IDM_BACKUPS_UNDO, IDM_VIEW_SORT_REVERSE})
        EXPECT_FALSE(item_state(id).first) << id;
    for (UINT id :
         std::initializer_list<UINT>{IDM_EDIT_FIND, IDM_VIEW_REFRESH, IDM_VIEW_SORT_BY_KEY,
                                     IDM_FILE_EXIT, IDM_BACKUPS_RESTORE, IDM_HELP_ABOUT})
        EXPECT_TRUE(item_state(id).first) << id;

    search_and_wait(L"");
    EXPECT_TRUE(item_state(IDM_EDIT_SELECT_ALL).first);
    EXPECT_TRUE(item_state(IDM_FILE_EXPORT_CSV).first);
    EXPECT_FALSE(item_state(IDM_EDIT_COPY).first);
    select_rows({0});
    EXPECT_TRUE(item_state(IDM_EDIT_COPY).first);
    EXPECT_FALSE(item_state(IDM_BACKUPS_UNDO).first);

    // View > Sort by: the present column ticked; Reverse order flips it.
    menu_command(IDM_VIEW_SORT_BY_START);
    EXPECT_EQ(item_state(IDM_VIEW_SORT_BY_START), (std::pair{true, true}));
    EXPECT_EQ(item_state(IDM_VIEW_SORT_BY_KEY), (std::pair{true, false}));
    EXPECT_EQ(item_state(IDM_VIEW_SORT_REVERSE), (std::pair{true, false}));
    EXPECT_EQ(column_texts(0), (std::vector<std::wstring>{L"bravo", L"alpha", L"charlie"}));
    menu_command(IDM_VIEW_SORT_REVERSE);
    EXPECT_TRUE(editor().workspace().sort().descending());
    EXPECT_EQ(item_state(IDM_VIEW_SORT_REVERSE), (std::pair{true, true}));
    EXPECT_EQ(column_texts(0), (std::vector<std::wstring>{L"charlie", L"alpha", L"bravo"}));
    menu_command(IDM_VIEW_SORT_BY_START); // the same column again keeps the direction
    EXPECT_TRUE(editor().workspace().sort().descending());

    // The context menu's start types: the selected row's own is ticked.
    select_rows({0}); // charlie, Disabled
    EXPECT_EQ(editor().selection_start_choice(), StartChoice::disabled);
    select_rows({0, 1}); // two different start types: none
    EXPECT_EQ(editor().selection_start_choice(), std::nullopt);
}

TEST_F(CommandsTest, StatusBarCountsListedAndSelectedAndNamesTheRights) {
    open_editor({.admin = false, .scan = [](const std::wstring&) { return three_services(); }});
    const StatusBar& bar = editor().status_bar();
    EXPECT_EQ(bar.part_text(0), L"0 services listed");
    EXPECT_EQ(bar.part_text(2), L"Not running as administrator");
    search_and_wait(L"");
    EXPECT_EQ(bar.part_text(0), L"3 services listed");
    EXPECT_EQ(bar.part_text(1), L"0 selected");
    select_rows({0, 2});
    EXPECT_EQ(bar.part_text(1), L"2 selected");
    // It sits at the foot, under the log.
    RECT status{}, log{};
    GetWindowRect(bar.handle(), &status);
    GetWindowRect(controls().log_frame, &log);
    EXPECT_GE(status.top, log.bottom);
}

// The Status column: the SCM's word for each service from one enumeration per
// search, empty for keys it does not know; sortable like the others.
TEST_F(CommandsTest, StatusColumnShowsTheStateFromOneEnumerationPerSearch) {
    int enumerations = 0;
    open_editor({.scan = [](const std::wstring&) { return three_services(); },
                 .service_states =
                     [&] {
                         ++enumerations;
                         return RegistryNameMap<unsigned long>{{L"Alpha", SERVICE_RUNNING},
                                                               {L"CHARLIE", SERVICE_STOP_PENDING}};
                     }});
    search_and_wait(L"");
    EXPECT_EQ(enumerations, 1);
    EXPECT_EQ(column_texts(4), (std::vector<std::wstring>{L"Stopping", L"Running", L""}));
    menu_command(IDM_VIEW_SORT_BY_STATUS);
    EXPECT_EQ(column_texts(0), (std::vector<std::wstring>{L"bravo", L"alpha", L"charlie"}));
    search_and_wait(L"");
    EXPECT_EQ(enumerations, 2);
}

// The log's text can be selected and copied like any text.
TEST_F(CommandsTest, LogIsSelectableAndCopyable) {
    open_editor();
    HWND log = controls().log_text;
    std::wstring text = window_text(log);
    ASSERT_FALSE(text.empty());
    SetFocus(log);
    SendMessageW(log, EM_SETSEL, 0, -1);
    SendMessageW(log, WM_COPY, 0, 0);
    EXPECT_EQ(clipboard_text(), text);
}
