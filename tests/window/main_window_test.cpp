// The main window: title, first log line, controls, log, sizes, keyboard.
#include "support/editor_fixture.h"

#include "support/dialog_driver.h"
#include "ui/ui_support.h"

#include <app_config.h>

#include <commctrl.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace {

const wchar_t NOT_ADMIN_TEXT[] = L"Started without administrator rights. Searching may work, but "
                                 L"applying changes to HKLM will usually fail.";

RECT client_rect_of(HWND control) {
    RECT box{};
    GetWindowRect(control, &box);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&box), 2);
    return box;
}

int height_of(const RECT& box) {
    return box.bottom - box.top;
}
int width_of(const RECT& box) {
    return box.right - box.left;
}

bool overlap(const RECT& a, const RECT& b) {
    RECT common{};
    return IntersectRect(&common, &a, &b) != FALSE;
}

bool contains(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// A 16x16, 32-bit icon file, built byte by byte.
std::string tiny_icon_file() {
    std::string bytes;
    auto put16 = [&](unsigned value) {
        bytes += static_cast<char>(value & 0xFF);
        bytes += static_cast<char>((value >> 8) & 0xFF);
    };
    auto put32 = [&](unsigned value) {
        put16(value & 0xFFFF);
        put16(value >> 16);
    };
    const unsigned pixels = 16 * 16 * 4, mask = 16 * 4, header = 40;
    put16(0), put16(1), put16(1);                                   // icon directory, one image
    bytes += static_cast<char>(16), bytes += static_cast<char>(16); // width, height
    bytes += '\0', bytes += '\0';                                   // colours, reserved
    put16(1), put16(32), put32(header + pixels + mask), put32(6 + 16);
    put32(header), put32(16), put32(32), put16(1), put16(32); // bitmap header (height doubled)
    put32(0), put32(pixels + mask), put32(0), put32(0), put32(0), put32(0);
    for (unsigned index = 0; index < 16 * 16; ++index)
        put32(0xFF2060C0); // opaque blue
    bytes.append(mask, '\0');
    return bytes;
}

std::wstring temporary_file(const std::wstring& name, const std::string& bytes) {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    std::wstring path = std::wstring(temp) + name;
    std::ofstream file(std::filesystem::path(path), std::ios::binary);
    file << bytes;
    return path;
}

HICON window_icon(HWND window, WPARAM kind) {
    return reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, kind, 0));
}

} // namespace

TEST_F(EditorTest, TitleNamesProductVersionAndAuthor) {
    open_editor();
    EXPECT_EQ(window_text(editor().window()),
              std::wstring(L"Virelak Windows Dorvanel V1.0 by ") + DORVANEL_AUTHOR);
}

TEST_F(EditorTest, AdministratorStartLogsItAndHasNoRestartButton) {
    open_editor({.admin = true});
    auto lines = log_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(has_time_prefix(lines[0])) << lines[0];
    EXPECT_EQ(strip_time(lines[0]), L"Running as administrator.");
    EXPECT_TRUE(editor().workspace().administrator());
    EXPECT_EQ(controls().restart_admin_button, nullptr);
    EXPECT_EQ(find_child_button(editor().window(), L"Restart as Admin"), nullptr);
}

TEST_F(EditorTest, StartWithoutAdministratorRightsOffersRestartButton) {
    open_editor({.admin = false});
    auto lines = log_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(strip_time(lines[0]), NOT_ADMIN_TEXT);
    HWND restart = find_child_button(editor().window(), L"Restart as Admin");
    ASSERT_NE(restart, nullptr);
    EXPECT_TRUE(IsWindowVisible(restart));
    // Secondary row, left to right: Show All Services, Restart as Admin, the tip.
    RECT show_all = client_rect_of(controls().show_all_button);
    RECT restart_box = client_rect_of(restart);
    RECT tip = client_rect_of(controls().search_tip);
    EXPECT_LT(show_all.right, restart_box.left);
    EXPECT_LT(restart_box.right, tip.left);
}

TEST_F(EditorTest, ControlsStartWithTheirInitialValues) {
    open_editor();
    EXPECT_EQ(editor().search_var(), L"");
    EXPECT_EQ(editor().path_var(), L"");
    EXPECT_EQ(editor().value_name_var(), L"Start");
    EXPECT_EQ(editor().value_data_var(), L"Disabled (4)");
    EXPECT_EQ(editor().current_value_var(), L"No key selected");
    EXPECT_TRUE(editor().backup_var());
    EXPECT_FALSE(editor().workspace().sort().column().has_value());
    EXPECT_FALSE(editor().workspace().sort().descending());
    EXPECT_EQ(heading_texts(),
              (std::vector<std::wstring>{L"Registry Key", L"Display Name", L"Current Start",
                                         L"ImagePath", L"Status"}));
    EXPECT_TRUE(table_rows().empty());

    HWND combo = controls().value_data_combo;
    std::vector<std::wstring> choices;
    for (int index = 0; index < static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0)); ++index) {
        wchar_t text[128] = {};
        SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(text));
        choices.emplace_back(text);
    }
    EXPECT_EQ(choices, (std::vector<std::wstring>{L"Disabled (4)", L"Manual (3)", L"Automatic (2)",
                                                  L"System (1) - drivers only",
                                                  L"Boot (0) - drivers only"}));
    for (auto [control, text] :
         {std::pair{controls().search_frame, L"Search Service &Name"},
          std::pair{controls().edit_frame, L"Selected Registry Value"},
          std::pair{controls().log_frame, L"&Log"}, std::pair{controls().search_button, L"&Search"},
          std::pair{controls().show_all_button, L"Show &All Services"},
          std::pair{controls().read_button, L"&Read Current Value"},
          std::pair{controls().apply_button, L"Appl&y DWORD Value"},
          std::pair{controls().backup_check, L"Export .reg bac&kup before writing"},
          std::pair{controls().path_label, L"Registry &path:"},
          std::pair{controls().value_name_label, L"Val&ue name:"},
          std::pair{controls().value_data_label, L"New &DWORD value:"},
          std::pair{controls().current_value_label, L"Current value:"}})
        EXPECT_EQ(window_text(control), text);
}

TEST_F(EditorTest, LogEntriesCarryTheTimeAndKeepLineBreaks) {
    open_editor();
    SYSTEMTIME before{};
    GetLocalTime(&before);
    editor().log(L"first line\nsecond line");
    editor().log(L"plain");
    std::wstring text = window_text(controls().log_text);
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), L"\r\n");
    EXPECT_EQ(text.find(L"\r\n\r\n"), std::wstring::npos);
    auto lines = log_lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(std::regex_match(lines[1], std::wregex(LR"(\[\d\d:\d\d:\d\d\] first line)")))
        << lines[1];
    EXPECT_EQ(lines[2], L"second line");
    EXPECT_EQ(strip_time(lines[3]), L"plain");
    int hours = std::stoi(lines[1].substr(1, 2));
    int minutes = std::stoi(lines[1].substr(4, 2));
    EXPECT_LT(hours, 24);
    EXPECT_LT(minutes, 60);
    EXPECT_TRUE(hours == before.wHour || hours == (before.wHour + 1) % 24);
}

TEST_F(EditorTest, LogKeepsTheNewestEntryInView) {
    open_editor();
    for (int index = 0; index < 40; ++index)
        editor().log(L"entry " + std::to_wstring(index));
    HWND log = controls().log_text;
    int lines = static_cast<int>(SendMessageW(log, EM_GETLINECOUNT, 0, 0));
    int first_visible = static_cast<int>(SendMessageW(log, EM_GETFIRSTVISIBLELINE, 0, 0));
    EXPECT_GT(first_visible, 25);
    // The start of the newest entry is drawn inside the text area.
    std::wstring text = window_text(log);
    size_t newest = text.rfind(L"entry 39");
    ASSERT_NE(newest, std::wstring::npos);
    LRESULT position = SendMessageW(log, EM_POSFROMCHAR, newest, 0);
    RECT client{};
    GetClientRect(log, &client);
    EXPECT_GE(static_cast<short>(HIWORD(position)), 0);
    EXPECT_LT(static_cast<short>(HIWORD(position)), client.bottom);
    EXPECT_GE(lines, 41);
}

TEST_F(EditorTest, LogTakesMoreThanTheEditControlsDefaultLimit) {
    open_editor();
    std::wstring long_text(4000, L'x');
    for (int index = 0; index < 12; ++index) // about 48,000 characters
        editor().log(long_text);
    editor().log(L"still logging");
    EXPECT_EQ(strip_time(log_lines().back()), L"still logging");
}

TEST_F(EditorTest, LogShowsSevenLinesWithoutScrollBar) {
    open_editor();
    HWND log = controls().log_text;
    LONG style = GetWindowLongW(log, GWL_STYLE);
    EXPECT_FALSE(style & WS_VSCROLL);
    EXPECT_FALSE(style & WS_HSCROLL);
    EXPECT_FALSE(style & ES_READONLY);
    EXPECT_FALSE(style & ES_AUTOHSCROLL); // lines wrap
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(log, WM_GETFONT, 0, 0));
    int line = font_line_height(log, font);
    RECT client{};
    GetClientRect(log, &client);
    EXPECT_GE(client.bottom, 7 * line);
    EXPECT_LT(client.bottom, 8 * line);
}

TEST_F(EditorTest, ClientAreaStartsAt1180By850) {
    open_editor();
    UINT dpi = window_dpi(editor().window());
    RECT client{};
    GetClientRect(editor().window(), &client);
    EXPECT_EQ(client.right, scale_for_dpi(1180, dpi));
    EXPECT_EQ(client.bottom, scale_for_dpi(850, dpi));
}

TEST_F(EditorTest, WindowCannotShrinkBelowTheMinimum) {
    open_editor();
    UINT dpi = window_dpi(editor().window());
    SetWindowPos(editor().window(), nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
    pump_messages_for(20ms);
    RECT client{};
    GetClientRect(editor().window(), &client);
    EXPECT_EQ(client.right, scale_for_dpi(1040, dpi));
    EXPECT_EQ(client.bottom, scale_for_dpi(660, dpi));
}

TEST_F(EditorTest, GrowingGivesAllExtraHeightToTheTable) {
    open_editor();
    HWND window = editor().window();
    const MainWindowControls& c = controls();
    std::vector<HWND> above = {c.search_frame, c.search_entry, c.search_button, c.show_all_button};
    std::vector<HWND> below = {c.edit_frame,         c.path_entry, c.apply_button, c.backup_check,
                               c.current_value_text, c.log_frame,  c.log_text};
    auto rects_of = [](const std::vector<HWND>& controls) {
        std::vector<RECT> rects;
        for (HWND control : controls)
            rects.push_back(client_rect_of(control));
        return rects;
    };
    auto above_before = rects_of(above);
    auto below_before = rects_of(below);
    RECT table_before = client_rect_of(c.tree);
    RECT window_box{};
    GetWindowRect(window, &window_box);
    SetWindowPos(window, nullptr, 0, 0, width_of(window_box) + 100, height_of(window_box) + 150,
                 SWP_NOMOVE | SWP_NOZORDER);
    pump_messages_for(20ms);

    RECT table_after = client_rect_of(c.tree);
    EXPECT_EQ(table_after.top, table_before.top);
    EXPECT_EQ(height_of(table_after), height_of(table_before) + 150);
    EXPECT_EQ(width_of(table_after), width_of(table_before) + 100);
    auto above_after = rects_of(above);
    for (size_t index = 0; index < above.size(); ++index) {
        EXPECT_EQ(above_after[index].top, above_before[index].top) << index;
        EXPECT_EQ(height_of(above_after[index]), height_of(above_before[index])) << index;
    }
    auto below_after = rects_of(below);
    for (size_t index = 0; index < below.size(); ++index) {
        EXPECT_EQ(below_after[index].top, below_before[index].top + 150) << index;
        EXPECT_EQ(height_of(below_after[index]), height_of(below_before[index])) << index;
    }
}

TEST_F(EditorTest, ControlsStayInsideTheirFramesWithoutOverlapping) {
    open_editor({.admin = false});
    const MainWindowControls& c = controls();
    RECT client{};
    GetClientRect(editor().window(), &client);
    struct Area {
        HWND frame;
        std::vector<HWND> inside;
    };
    std::vector<Area> areas = {
        {c.search_frame,
         {c.search_help, c.search_entry, c.search_button, c.show_all_button, c.restart_admin_button,
          c.search_tip}},
        {c.edit_frame,
         {c.path_label, c.path_entry, c.read_button, c.value_name_label, c.value_name_entry,
          c.value_data_label, c.value_data_combo, c.backup_check, c.apply_button,
          c.current_value_label, c.current_value_text}},
        {c.log_frame, {c.log_text}},
    };
    std::vector<RECT> frames;
    for (const Area& area : areas) {
        RECT frame = client_rect_of(area.frame);
        EXPECT_TRUE(contains(client, frame));
        for (const RECT& other : frames)
            EXPECT_FALSE(overlap(frame, other));
        frames.push_back(frame);
        for (size_t first = 0; first < area.inside.size(); ++first) {
            RECT box = client_rect_of(area.inside[first]);
            EXPECT_TRUE(contains(frame, box)) << window_text(area.inside[first]);
            EXPECT_GT(width_of(box), 0);
            EXPECT_GT(height_of(box), 0);
            for (size_t second = first + 1; second < area.inside.size(); ++second)
                EXPECT_FALSE(overlap(box, client_rect_of(area.inside[second])))
                    << window_text(area.inside[first]) << " / " << window_text(area.inside[second]);
        }
    }
    RECT table = client_rect_of(c.tree);
    for (const RECT& frame : frames)
        EXPECT_FALSE(overlap(table, frame));
    EXPECT_GT(height_of(table), 100);
}

TEST_F(EditorTest, SearchEntryHasTheFocusAtStart) {
    open_editor();
    EXPECT_EQ(GetFocus(), controls().search_entry);
}

TEST_F(EditorTest, TabVisitsTheControlsInReadingOrder) {
    open_editor({.admin = false});
    const MainWindowControls& c = controls();
    std::vector<HWND> expected = {
        c.search_entry, c.search_button, c.show_all_button,  c.restart_admin_button, c.tree,
        c.path_entry,   c.read_button,   c.value_name_entry, c.value_data_combo,     c.backup_check,
        c.apply_button, c.log_text};
    std::vector<HWND> visited = {c.search_entry};
    HWND current = c.search_entry;
    for (size_t step = 1; step <= expected.size(); ++step) {
        current = GetNextDlgTabItem(editor().window(), current, FALSE);
        visited.push_back(current);
    }
    expected.push_back(c.search_entry); // and round again
    EXPECT_EQ(visited, expected);
}

TEST_F(EditorTest, TabAndShiftTabKeysMoveTheFocus) {
    open_editor();
    auto press_tab = [&](bool shift) {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(keys);
        MSG message{GetFocus(), WM_KEYDOWN, VK_TAB, 0x000F0001, 0, {}};
        bool handled = editor().translate_dialog_keys(message);
        keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
        return handled;
    };
    ASSERT_EQ(GetFocus(), controls().search_entry);
    EXPECT_TRUE(press_tab(false));
    EXPECT_EQ(GetFocus(), controls().search_button);
    EXPECT_TRUE(press_tab(false));
    EXPECT_EQ(GetFocus(), controls().show_all_button);
    EXPECT_TRUE(press_tab(true));
    EXPECT_EQ(GetFocus(), controls().search_button);
    EXPECT_TRUE(press_tab(true));
    EXPECT_EQ(GetFocus(), controls().search_entry);
}

TEST_F(EditorTest, IconFileBecomesTheWindowIcon) {
    open_editor();
    HICON big_before = window_icon(editor().window(), ICON_BIG);
    HICON small_before = window_icon(editor().window(), ICON_SMALL);
    std::wstring icon = temporary_file(L"dorvanel-test-icon.ico", tiny_icon_file());
    editor().set_window_icon_from(icon);
    HICON big_after = window_icon(editor().window(), ICON_BIG);
    HICON small_after = window_icon(editor().window(), ICON_SMALL);
    EXPECT_NE(big_after, nullptr);
    EXPECT_NE(small_after, nullptr);
    EXPECT_NE(big_after, big_before);
    EXPECT_NE(small_after, small_before);
    DeleteFileW(icon.c_str());
}

TEST_F(EditorTest, WindowHasTheBuiltInIconWithoutAnIconFile) {
    open_editor();
    // The class icon comes from the program's own resources, not from a file.
    EXPECT_NE(GetClassLongPtrW(editor().window(), GCLP_HICON), 0);
    EXPECT_NE(GetClassLongPtrW(editor().window(), GCLP_HICONSM), 0);
}

TEST_F(EditorTest, LastColumnTakesTheRemainingWidth) {
    open_editor();
    HWND list = controls().tree;
    UINT dpi = editor().dpi();
    auto widths = [&] {
        std::vector<int> all;
        for (int column = 0; column < 5; ++column)
            all.push_back(ListView_GetColumnWidth(list, column));
        return all;
    };
    for (int grow : {0, 300}) {
        SCOPED_TRACE(grow);
        RECT box{};
        GetWindowRect(editor().window(), &box);
        SetWindowPos(editor().window(), nullptr, 0, 0, box.right - box.left + grow,
                     box.bottom - box.top, SWP_NOMOVE | SWP_NOZORDER);
        pump_messages_for(30ms);
        RECT client{};
        GetClientRect(list, &client);
        std::vector<int> now = widths();
        EXPECT_EQ((std::vector<int>{now[0], now[1], now[2]}),
                  (std::vector<int>{scale_for_dpi(210, dpi), scale_for_dpi(280, dpi),
                                    scale_for_dpi(130, dpi)}));
        EXPECT_EQ(now[4], scale_for_dpi(90, dpi)); // Status, shown before ImagePath
        EXPECT_EQ(now[0] + now[1] + now[2] + now[3] + now[4], client.right);
    }
}

TEST_F(EditorTest, MissingOrRefusedIconFileChangesNothing) {
    open_editor();
    HICON big_before = window_icon(editor().window(), ICON_BIG);
    HICON small_before = window_icon(editor().window(), ICON_SMALL);
    std::wstring garbage = temporary_file(L"dorvanel-not-an-icon.ico", "this is not an icon");
    editor().set_window_icon_from(garbage);
    editor().set_window_icon_from(garbage + L".missing");
    EXPECT_EQ(window_icon(editor().window(), ICON_BIG), big_before);
    EXPECT_EQ(window_icon(editor().window(), ICON_SMALL), small_before);
    EXPECT_TRUE(IsWindowVisible(editor().window()));
    DeleteFileW(garbage.c_str());
}

TEST(AppPaths, ResourcesLieBesideTheProgram) {
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring folder = std::filesystem::path(program).parent_path().wstring();
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(app_dir()), folder));
    EXPECT_TRUE(std::filesystem::path(app_dir()).is_absolute());
    EXPECT_EQ(resource_path(L"dorvanel-logo.ico"), app_dir() + L"\\dorvanel-logo.ico");
}

TEST_F(EditorTest, HelpMenuOpensItsAddresses) {
    std::vector<std::wstring> opened;
    open_editor({.open_url = [&](const std::wstring& url) { opened.push_back(url); }});
    HMENU bar = GetMenu(editor().window());
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(GetMenuItemCount(bar), 5); // File, Edit, View, Backups, then Help
    wchar_t title[32] = {};
    GetMenuStringW(bar, 4, title, 32, MF_BYPOSITION);
    EXPECT_NE(std::wstring(title).find(L"Help"), std::wstring::npos);
    for (UINT command : {IDM_HELP_VISIT_WEBSITE, IDM_HELP_USER_MANUAL, IDM_HELP_DONATE})
        SendMessageW(editor().window(), WM_COMMAND, MAKEWPARAM(command, 0), 0);
    EXPECT_EQ(opened, (std::vector<std::wstring>{WEBSITE_URL, USER_MANUAL_URL, DONATE_URL}));
}

TEST_F(EditorTest, StartupPromptContinueIsLogged) {
    // The answerer waits before the window exists: the prompt may come at once.
    DialogAnswerer answer(L"Administrator Rights Recommended", L"Continue Without Admin");
    open_editor({.admin = false, .startup_prompt_delay = std::chrono::milliseconds(50)});
    ASSERT_TRUE(pump_messages_until([&] { return log_lines().size() >= 2; }, 10s));
    EXPECT_TRUE(answer.result().found);
    EXPECT_EQ(strip_time(log_lines().back()), L"User continued without administrator rights.");
    EXPECT_TRUE(IsWindow(editor().window()));
}

TEST_F(EditorTest, StartupPromptComesAfter300MillisecondsAndADeclinedRelaunchKeepsTheWindow) {
    int attempts = 0;
    DialogAnswerer answer(L"Administrator Rights Recommended", L"Restart as Admin");
    auto opened_at = std::chrono::steady_clock::now();
    open_editor({.admin = false,
                 .shell_runas =
                     [&](const std::wstring&) {
                         ++attempts;
                         return INT_PTR{5}; // SE_ERR_ACCESSDENIED: the user said no
                     },
                 .startup_prompt_delay = std::chrono::milliseconds(300)});
    ASSERT_TRUE(pump_messages_until([&] { return attempts == 1; }, 10s));
    SeenDialog seen = answer.result();
    ASSERT_TRUE(seen.found);
    EXPECT_GE(seen.seen_at - opened_at, std::chrono::milliseconds(290));
    pump_messages_for(100ms);
    EXPECT_TRUE(IsWindow(editor().window()));
    EXPECT_EQ(find_process_window(L"Administrator Rights Recommended"), nullptr);
    EXPECT_EQ(log_lines().size(), 1u); // nothing logged for the declined request
    EXPECT_TRUE(IsWindowVisible(controls().restart_admin_button));
}

TEST_F(EditorTest, StartupPromptNeverAppearsForAdministrators) {
    open_editor({.admin = true, .startup_prompt_delay = std::chrono::milliseconds(10)});
    pump_messages_for(400ms);
    EXPECT_EQ(find_process_window(L"Administrator Rights Recommended"), nullptr);
    EXPECT_EQ(log_lines().size(), 1u);
}

TEST_F(EditorTest, StartupPromptRestartClosesTheWindowWhenTheShellAccepts) {
    std::vector<std::wstring> started;
    DialogAnswerer answer(L"Administrator Rights Recommended", L"Restart as Admin");
    open_editor({.admin = false,
                 .shell_runas =
                     [&](const std::wstring& program) {
                         started.push_back(program);
                         return INT_PTR{42};
                     },
                 .startup_prompt_delay = std::chrono::milliseconds(50)});
    ASSERT_TRUE(pump_messages_until([&] { return editor().window() == nullptr; }, 10s));
    EXPECT_TRUE(answer.result().found);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(started[0]),
                                            std::filesystem::path(app_dir()) /
                                                std::filesystem::path(started[0]).filename()));
}

TEST_F(EditorTest, DeclinedRestartKeepsTheWindowWithoutLogging) {
    int attempts = 0;
    open_editor({.admin = false, .shell_runas = [&](const std::wstring&) {
                     ++attempts;
                     return INT_PTR{5}; // SE_ERR_ACCESSDENIED: the user said no
                 }});
    press(controls().restart_admin_button);
    pump_messages_for(50ms);
    EXPECT_EQ(attempts, 1);
    EXPECT_TRUE(IsWindow(editor().window()));
    EXPECT_EQ(log_lines().size(), 1u);
    press(controls().restart_admin_button); // the button can try again
    EXPECT_EQ(attempts, 2);
}

TEST_F(EditorTest, RestartButtonClosesTheWindowWhenTheShellAccepts) {
    open_editor({.admin = false, .shell_runas = [](const std::wstring&) { return INT_PTR{33}; }});
    press(controls().restart_admin_button);
    pump_messages_for(20ms);
    EXPECT_EQ(editor().window(), nullptr);
}

TEST_F(EditorTest, DpiChangeScalesFontsColumnsAndLimits) {
    open_editor();
    HWND window = editor().window();
    int entry_height_before = height_of(client_rect_of(controls().search_entry));
    RECT window_box{};
    GetWindowRect(window, &window_box);
    RECT suggested{window_box.left, window_box.top, window_box.left + 1500, window_box.top + 1100};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    pump_messages_for(20ms);

    EXPECT_EQ(editor().dpi(), 144u);
    std::vector<int> widths;
    for (int column = 0; column < 5; ++column)
        widths.push_back(ListView_GetColumnWidth(controls().tree, column));
    // ImagePath at its least (500 less Status's 90, scaled), Status at 90 scaled.
    EXPECT_EQ(widths, (std::vector<int>{315, 420, 195, 615, 135}));
    LOGFONTW entry_font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(controls().search_entry, WM_GETFONT, 0, 0)),
               sizeof(entry_font), &entry_font);
    EXPECT_EQ(entry_font.lfHeight, -MulDiv(20, 144, 72));
    EXPECT_GE(height_of(client_rect_of(controls().search_entry)) * 10, entry_height_before * 14);
    // The room above the text grows with the DPI: 15 pixels at 144.
    RECT entry_window{};
    GetWindowRect(controls().search_entry, &entry_window);
    POINT origin{0, 0};
    ClientToScreen(controls().search_entry, &origin);
    EXPECT_GE(origin.y - entry_window.top, 15);

    SetWindowPos(window, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
    pump_messages_for(20ms);
    // The frame around the client area is measured for the new DPI, which
    // this system does not really switch to; allow for that difference.
    // The minimum is 1040 x 660 scaled, but never more than three quarters
    // of the work area.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    int quarter_less_x = (monitor.rcWork.right - monitor.rcWork.left) * 3 / 4;
    int quarter_less_y = (monitor.rcWork.bottom - monitor.rcWork.top) * 3 / 4;
    RECT client{};
    GetClientRect(window, &client);
    RECT outer{};
    GetWindowRect(window, &outer);
    EXPECT_GE(client.right, std::min(1560, quarter_less_x - 40));
    EXPECT_LE(client.right, 1560 + 40);
    EXPECT_LE(outer.right - outer.left, quarter_less_x);
    EXPECT_GE(client.bottom, std::min(990, quarter_less_y - 80));
    EXPECT_LE(client.bottom, 990 + 40);
    EXPECT_LE(outer.bottom - outer.top, quarter_less_y);
}
