// The History and the comparison with a start-type file, end to end: real
// files in a temporary backups folder, real service keys, the main window's
// runner with its boxes answered here.
#include "support/console_program.h"
#include "support/editor_fixture.h"

#include "core/start_type_file.h"
#include "system/service_backups.h"
#include "system/start_type_backup.h"
#include "support/test_computer.h"
#include "support/registry_fixture.h"
#include "support/screenshot.h"
#include "window/control_ids.h"
#include "window/start_type_windows.h"

#include <commctrl.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>
#include <fstream>
#include <iostream>
#include <set>

namespace {

const std::wstring SERVICES = L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\";

void write_bytes(const std::wstring& path, const std::string& bytes) {
    std::ofstream file(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// UTF-16LE with a byte-order mark, as the reg tool writes; lines end in CR LF.
std::string reg_bytes(const std::vector<std::wstring>& lines) {
    std::string bytes = "\xFF\xFE";
    for (const std::wstring& line : lines)
        for (wchar_t c : line + L"\r\n") {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>((c >> 8) & 0xFF);
        }
    return bytes;
}

void set_written(const std::wstring& path, WORD year) {
    SYSTEMTIME time{};
    time.wYear = year;
    time.wMonth = 6;
    time.wDay = 1;
    time.wHour = 12;
    FILETIME stamp{};
    SystemTimeToFileTime(&time, &stamp);
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SetFileTime(file, nullptr, nullptr, &stamp);
    CloseHandle(file);
}

std::vector<std::vector<std::wstring>> list_rows(HWND list) {
    std::vector<std::vector<std::wstring>> rows;
    const int columns = Header_GetItemCount(ListView_GetHeader(list));
    for (int row = 0; row < ListView_GetItemCount(list); ++row) {
        std::vector<std::wstring> cells;
        for (int column = 0; column < columns; ++column) {
            wchar_t text[512] = {};
            ListView_GetItemText(list, row, column, text, static_cast<int>(std::size(text)));
            cells.push_back(text);
        }
        rows.push_back(cells);
    }
    return rows;
}

std::vector<std::wstring> column(HWND list, int index) {
    std::vector<std::wstring> cells;
    for (const auto& row : list_rows(list))
        cells.push_back(row[static_cast<size_t>(index)]);
    return cells;
}

} // namespace

class StartTypeWindowsTest : public EditorTest {
  protected:
    // Two services whose start types were changed from 2 to 3 since the files.
    StartTypeWindowsTest() {
        alpha_.set_dword(L"Start", 3);
        beta_.set_dword(L"Start", 3);
    }
    StartTypeWindowHooks hooks() {
        StartTypeWindowHooks hooks;
        hooks.computer = &editor().workspace().computer();
        hooks.folder = folder_;
        hooks.run_plan = [this](const ChangePlan& plan) { return editor().run_change(plan); };
        return hooks;
    }
    std::wstring untouched_file() {
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            if (entry.path().filename().wstring().starts_with(L"StartTypes_"))
                return entry.path().wstring();
        return L"";
    }
    // A one-key backup written byte by byte, as by hand or an earlier version.
    std::wstring hand_made_backup(const std::wstring& name, const std::wstring& service) {
        const std::wstring path = folder_ + L"\\" + name;
        write_bytes(path,
                    reg_bytes({L"Windows Registry Editor Version 5.00", L"",
                               L"[" + SERVICES + service + L"]", L"\"DisplayName\"=\"Hand made\"",
                               L"\"Start\"=dword:00000002", L""}));
        return path;
    }
    // The question must name the service's Start and not the other one's: No
    // first (so that a wrong plan writes nothing), then Yes. The window that
    // asked takes no input while the question shows.
    void put_back_only(const std::function<void()>& action, const std::wstring& service,
                       const std::wstring& left_alone, HWND asking_window) {
        auto enabled_under_question = std::async(std::launch::async, [asking_window] {
            for (int tries = 0; tries < 1000; ++tries) {
                if (find_process_window(L"Confirm registry write"))
                    return IsWindowEnabled(asking_window) != FALSE;
                std::this_thread::sleep_for(5ms);
            }
            return true;
        });
        const SeenDialog question = run_answering(action, {{L"Confirm registry write", L"No"}})[0];
        EXPECT_FALSE(enabled_under_question.get()) << "the window took input under the question";
        ASSERT_TRUE(question.found);
        ASSERT_NE(question.text.find(service + L"\\Start"), std::wstring::npos) << question.text;
        ASSERT_EQ(question.text.find(left_alone), std::wstring::npos) << question.text;
        const std::vector<SeenDialog> seen = run_answering(
            action, {{L"Confirm registry write", L"Yes"}, {L"Registry updated", L"OK"}});
        ASSERT_TRUE(seen[1].found);
    }

    TestKey alpha_ = TestKey::service(L"DorvanelHistAlpha");
    TestKey beta_ = TestKey::service(L"DorvanelHistBeta");
    TemporaryProfile profile_{UntouchedStartTypes::already_saved};
    std::wstring folder_ = profile_.backup_folder();
};

// Saving every start type from the Backups menu: the read runs off the
// window's thread, the file holds the services, and one box says where it is.
TEST_F(StartTypeWindowsTest, SaveStartTypesFromTheMenuWritesTheFileAndSaysWhere) {
    alpha_.set_dword(L"Start", 4);
    open_editor();
    auto seen = run_answering([&] { menu_command(IDM_BACKUPS_SAVE_START_TYPES); },
                              {{L"Save start types", L"OK"}});
    ASSERT_TRUE(seen[0].found);
    const std::wstring prefix = L"Saved the start types of all ";
    ASSERT_TRUE(seen[0].text.starts_with(prefix)) << testing::PrintToString(seen[0].text);
    const std::wstring file = seen[0].text.substr(seen[0].text.find(L": ") + 2);
    EXPECT_EQ(file.substr(0, folder_.size()), folder_);
    std::ifstream stream(std::filesystem::path(file), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(stream)),
                            std::istreambuf_iterator<char>());
    const std::vector<ServiceStartType> in_file = read_start_types_reg(bytes);
    EXPECT_NE(std::find(in_file.begin(), in_file.end(),
                        ServiceStartType{L"DorvanelHistAlpha", 4, std::nullopt}),
              in_file.end());
    EXPECT_TRUE(IsWindowEnabled(editor().window()));
}

// A service whose name no .reg section line can carry is left out of the
// file, and the log names it after the line that tells where the file went.
TEST_F(StartTypeWindowsTest, SaveStartTypesNamesTheServicesAFileCannotHoldInTheLog) {
    TestKey line_break = TestKey::service(L"DorvanelHist\nBreak");
    line_break.set_dword(L"Start", 3);
    open_editor();
    auto seen = run_answering([&] { menu_command(IDM_BACKUPS_SAVE_START_TYPES); },
                              {{L"Save start types", L"OK"}});
    ASSERT_TRUE(seen[0].found);
    ASSERT_TRUE(seen[0].text.starts_with(L"Saved the start types of all "))
        << testing::PrintToString(seen[0].text);
    const std::vector<std::wstring> entries = log_entries_without_time();
    const auto saved = std::find(entries.begin(), entries.end(), seen[0].text);
    ASSERT_NE(saved, entries.end()) << "the log does not say where the file went";
    ASSERT_NE(saved + 1, entries.end()) << "the log names no service left out";
    EXPECT_TRUE(saved[1].starts_with(L"Left out "));
    EXPECT_NE(saved[1].find(L" a .reg file cannot hold: "), std::wstring::npos) << saved[1];
    EXPECT_NE(saved[1].find(L"DorvanelHist<U+000A>Break (a line break in its name)"),
              std::wstring::npos)
        << testing::PrintToString(saved[1]);
}

TEST_F(StartTypeWindowsTest, HistoryListsEveryBackupNewestFirstAndPutsBackOnlyTheSelected) {
    set_written(untouched_file(), 2021);
    set_written(hand_made_backup(L"alpha by hand.reg", L"DorvanelHistAlpha"), 2020);
    set_written(hand_made_backup(L"beta by hand.reg", L"DorvanelHistBeta"), 2019);
    write_bytes(folder_ + L"\\broken.reg", "not a registry file");
    set_written(folder_ + L"\\broken.reg", 2018);
    write_bytes(folder_ + L"\\notes.txt", "left out");
    const SavedStartTypes saved = save_start_types_file(
        folder_, this_computer_name(),
        {{L"DorvanelHistAlpha", 2, std::nullopt}, {L"DorvanelHistBeta", 2, std::nullopt}});
    const std::wstring saved_name = std::filesystem::path(saved.file).filename().wstring();
    const std::wstring untouched_name =
        std::filesystem::path(untouched_file()).filename().wstring();

    open_editor();
    HistoryWindow history(editor().window(), hooks());
    HWND files = history.files_list();
    // Each file is a change of its own: no two share a batch's stamp.
    EXPECT_EQ(column(files, 4),
              (std::vector<std::wstring>{saved_name, untouched_name, L"alpha by hand.reg",
                                         L"beta by hand.reg", L"broken.reg"}));
    const auto rows = list_rows(files);
    EXPECT_EQ(rows[0][1], L"start types of 2 services");
    EXPECT_EQ(rows[1][1], L"Spooler");
    EXPECT_EQ(rows[2], (std::vector<std::wstring>{rows[2][0], L"Hand made", L"2 (Automatic)",
                                                  L"3 (Manual)", L"alpha by hand.reg"}));
    EXPECT_EQ(rows[2][0].substr(0, 5), L"2020-");
    EXPECT_EQ(rows[4][1].substr(0, 13), L"not readable:");

    // By the files' names, then the other way round.
    history.sort_by(HistoryColumn::files);
    EXPECT_EQ(column(files, 4).front(), L"alpha by hand.reg");
    history.sort_by(HistoryColumn::files);
    EXPECT_EQ(column(files, 4).back(), L"alpha by hand.reg");
    history.sort_by(HistoryColumn::time);

    // Both services differ from the saved file; only alpha's backup is put back.
    history.select_rows({0});
    history.compare_selected();
    EXPECT_EQ(column(history.differences_list(), 0),
              (std::vector<std::wstring>{L"DorvanelHistAlpha", L"DorvanelHistBeta"}));
    history.select_rows({2});
    const size_t backups_before = profile_.backup_files().size();
    ASSERT_NO_FATAL_FAILURE(put_back_only([&] { history.put_back_selected(); },
                                          L"DorvanelHistAlpha", L"DorvanelHistBeta",
                                          GetParent(history.files_list())));
    EXPECT_EQ(alpha_.dword_value(L"Start"), 2u);
    EXPECT_EQ(beta_.dword_value(L"Start"), 3u);
    EXPECT_EQ(profile_.backup_files().size(), backups_before + 1);
    EXPECT_TRUE(editor().can_undo());
    // Nothing differs any more for the selected backup.
    EXPECT_TRUE(list_rows(history.differences_list()).empty());
}

TEST_F(StartTypeWindowsTest, CompareWithAnotherComputersFilePutsBackTheTickedOnly) {
    const std::wstring file = profile_.folder() + L"\\other computer.reg";
    write_bytes(file, write_start_types_reg({{L"DorvanelHistAlpha", 2, std::nullopt},
                                             {L"DorvanelHistBeta", 2, std::nullopt},
                                             {L"DorvanelHistElsewhere", 4, std::nullopt}}));
    open_editor();
    CompareWindow compare(editor().window(), file, hooks());
    const auto rows = list_rows(compare.differences_list());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], L"DorvanelHistAlpha");
    EXPECT_EQ(rows[0][2], L"2 (Automatic)");
    EXPECT_EQ(rows[0][3], L"3 (Manual)");
    EXPECT_EQ(ListWindow::checked_rows(compare.differences_list()), (std::vector<size_t>{0, 1}));
    EXPECT_EQ(list_rows(compare.missing_list()), (std::vector<std::vector<std::wstring>>{
                                                     {L"DorvanelHistElsewhere", L"4 (Disabled)"}}));

    compare.set_checked({0});
    compare.frame().show(compare.differences_list()); // only a shown window takes the keyboard
    ASSERT_NO_FATAL_FAILURE(put_back_only([&] { compare.put_back_checked(); }, L"DorvanelHistAlpha",
                                          L"DorvanelHistBeta",
                                          GetParent(compare.differences_list())));
    EXPECT_EQ(alpha_.dword_value(L"Start"), 2u);
    EXPECT_EQ(beta_.dword_value(L"Start"), 3u);
    EXPECT_FALSE(registry_key_exists(
        HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\DorvanelHistElsewhere"));
    EXPECT_EQ(column(compare.differences_list(), 0),
              (std::vector<std::wstring>{L"DorvanelHistBeta"}));
    // After the put-back's boxes the keys work at once: the list has the focus.
    EXPECT_EQ(GetFocus(), compare.differences_list());
}

// Both Backups commands open their window owned by the main window, which
// takes no input meanwhile; the comparison asks for its file in the backups folder.
TEST_F(StartTypeWindowsTest, BackupsMenuOpensTheWindowsModally) {
    const std::wstring file = folder_ + L"\\chosen.reg";
    write_bytes(file, write_start_types_reg({{L"DorvanelHistAlpha", 2, std::nullopt}}));
    std::wstring asked_in;
    open_editor({.choose_start_type_file = [&](HWND, const std::wstring& folder) {
        asked_in = folder;
        return std::optional<std::wstring>(file);
    }});
    struct Case {
        UINT command;
        std::wstring title;
        std::wstring first_button;
    };
    for (const Case& test : {Case{IDM_BACKUPS_HISTORY, L"History", L"Compare with now"},
                             Case{IDM_BACKUPS_COMPARE_START_TYPES, L"Compare with start types",
                                  L"Put back selected"}}) {
        SCOPED_TRACE(test.title);
        const SeenDialog seen =
            run_answering([&] { menu_command(test.command); }, {{test.title, L"Close"}})[0];
        ASSERT_TRUE(seen.found);
        EXPECT_TRUE(seen.owner_was_disabled);
        EXPECT_EQ(seen.owner, editor().window());
        ASSERT_FALSE(seen.buttons.empty());
        EXPECT_EQ(seen.buttons.front(), test.first_button);
        EXPECT_TRUE(IsWindowEnabled(editor().window()));
    }
    EXPECT_EQ(asked_in, folder_);
    EXPECT_EQ(alpha_.dword_value(L"Start"), 3u);
}

// Escape closes either window from its first list, as it closes a dialog box.
TEST_F(StartTypeWindowsTest, EscapeInAListClosesTheWindow) {
    const std::wstring file = folder_ + L"\\chosen.reg";
    write_bytes(file, write_start_types_reg({{L"DorvanelHistAlpha", 2, std::nullopt}}));
    open_editor({.choose_start_type_file = [&](HWND, const std::wstring&) {
        return std::optional<std::wstring>(file);
    }});
    for (const auto& [command, title] :
         {std::pair{IDM_BACKUPS_HISTORY, std::wstring(L"History")},
          std::pair{IDM_BACKUPS_COMPARE_START_TYPES, std::wstring(L"Compare with start types")}}) {
        SCOPED_TRACE(title);
        auto escape = std::async(std::launch::async, [title = title] {
            HWND window = nullptr;
            for (int tries = 0; tries < 500 && !window; ++tries) {
                window = find_process_window(title);
                std::this_thread::sleep_for(20ms);
            }
            if (!window)
                return false;
            std::this_thread::sleep_for(200ms);
            HWND list = FindWindowExW(window, nullptr, WC_LISTVIEWW, nullptr);
            PostMessageW(list, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
            PostMessageW(list, WM_KEYUP, VK_ESCAPE, 0xC0010001);
            for (int tries = 0; tries < 150; ++tries) {
                if (!IsWindowVisible(window))
                    return true;
                std::this_thread::sleep_for(20ms);
            }
            PostMessageW(window, WM_CLOSE, 0, 0); // so that the test ends either way
            return false;
        });
        menu_command(command);
        EXPECT_TRUE(escape.get()) << "Escape did not close the window";
    }
}

// The History with a comparison as a person sees it, at 100 % and 150 %, for
// the README; the lists keep their rows when the DPI grows.
TEST_F(StartTypeWindowsTest, ScreenshotOfTheHistory) {
    set_written(untouched_file(), 2021);
    set_written(hand_made_backup(L"DorvanelHistAlpha_20260101_090000.reg", L"DorvanelHistAlpha"),
                2020);
    save_start_types_file(
        folder_, this_computer_name(),
        {{L"DorvanelHistAlpha", 2, std::nullopt}, {L"DorvanelHistBeta", 2, std::nullopt}});
    open_editor();
    for (const auto& [dpi, name] :
         {std::pair{96u, L"history_window.bmp"}, std::pair{144u, L"history_window_150.bmp"}}) {
        StartTypeWindowHooks shown = hooks();
        shown.show_in_folder = [](HWND, const std::wstring&) {};
        HistoryWindow history(editor().window(), shown);
        HWND window = history.frame().window();
        history.frame().show(history.files_list());
        if (dpi != 96) {
            RECT now{};
            GetWindowRect(window, &now);
            RECT suggested{now.left, now.top, now.left + (now.right - now.left) * 3 / 2,
                           now.top + (now.bottom - now.top) * 3 / 2};
            SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                         reinterpret_cast<LPARAM>(&suggested));
        }
        history.select_rows({0});
        history.compare_selected();
        save_bitmap(capture_painted_window(window), name);
        EXPECT_TRUE(std::filesystem::exists(beside_test_program(name)));
        EXPECT_GE(ListView_GetCountPerPage(history.files_list()), 3);
    }
}

// Delete asks first (No is the default and keeps the file); Yes moves the
// file out of the folder and the list.
TEST_F(StartTypeWindowsTest, DeleteAsksAndTakesTheFileOutOfTheFolder) {
    const std::wstring file = hand_made_backup(L"unwanted.reg", L"DorvanelHistAlpha");
    open_editor();
    HistoryWindow history(editor().window(), hooks());
    for (const auto& [answer, kept] : {std::pair{L"No", true}, std::pair{L"Yes", false}}) {
        SCOPED_TRACE(testing::Message() << "answer " << answer);
        const auto rows = column(history.files_list(), 4);
        const auto row = std::find(rows.begin(), rows.end(), L"unwanted.reg");
        ASSERT_NE(row, rows.end());
        history.select_rows({static_cast<size_t>(row - rows.begin())});
        const SeenDialog seen = run_answering([&] { press_key(history.files_list(), VK_DELETE); },
                                              {{L"Delete backups", answer}})[0];
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(seen.text, L"Move this file to the Recycle Bin?\n\n" + file);
        EXPECT_EQ(std::filesystem::exists(file), kept);
        const auto after = column(history.files_list(), 4);
        EXPECT_EQ(std::find(after.begin(), after.end(), L"unwanted.reg") != after.end(), kept);
    }
}

namespace {

// The keyboard focus of the thread that owns `window`, as the system sees it.
HWND thread_focus(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus
                                                                              : nullptr;
}

// Types a key as a person does, through the system's input queue: it reaches
// whichever window has the focus then (with none, the active window gets it
// as a system key, and a dialog's keys do nothing).
void type_key(WORD key, bool alt = false) {
    std::vector<INPUT> inputs;
    auto add = [&](WORD code, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = code;
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(code, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    if (alt)
        add(VK_MENU, false);
    add(key, false);
    add(key, true);
    if (alt)
        add(VK_MENU, true);
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

template <typename Condition>
bool wait_until(Condition condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A visible top-level window of this process with that title other than `except`.
HWND find_other_window(const std::wstring& title, HWND except) {
    struct Search {
        const std::wstring& title;
        HWND except;
        HWND found = nullptr;
    } search{title, except};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto& search = *reinterpret_cast<Search*>(data);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process != GetCurrentProcessId() || window == search.except ||
                !IsWindowVisible(window) || window_text(window) != search.title)
                return TRUE;
            search.found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring class_name_of(HWND window) {
    wchar_t name[64] = {};
    if (window)
        GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return name;
}

HWND wait_for_window(const std::wstring& title) {
    HWND found = nullptr;
    wait_until([&] { return (found = find_process_window(title)) != nullptr; }, 30s);
    return found;
}

// What the keyboard did in the Compare window after its boxes closed.
struct KeysAfterBoxes {
    std::wstring failure; // the first step that did not happen
    HWND list = nullptr;
    HWND focus_after_boxes = nullptr;
    bool tab_left_the_list = false;
    bool tab_reached_a_button = false;
    bool escape_closed = false;
};

} // namespace

// A put-back, a No to its question and a box that only informs: after each,
// closed with the keyboard, the list has the focus again, Tab moves on to a
// button and Escape closes the window.
TEST_F(StartTypeWindowsTest, KeyboardWorksInTheCompareWindowAfterItsBoxes) {
    const std::wstring file = folder_ + L"\\chosen.reg";
    write_bytes(file, write_start_types_reg({{L"DorvanelHistAlpha", 2, std::nullopt},
                                             {L"DorvanelHistBeta", 2, std::nullopt}}));
    open_editor({.choose_start_type_file = [&](HWND, const std::wstring&) {
        return std::optional<std::wstring>(file);
    }});
    struct Case {
        const char* name;
        std::vector<int> ticked;                          // none: Alt+P only says what to do first
        std::vector<std::pair<std::wstring, WORD>> boxes; // title, key that closes it
        DWORD alpha_after;
    };
    const Case cases[] = {
        {"No to the question", {0, 1}, {{L"Confirm registry write", 'N'}}, 3},
        {"nothing ticked", {}, {{L"Compare with start types", VK_RETURN}}, 3},
        {"put back", {0}, {{L"Confirm registry write", 'Y'}, {L"Registry updated", VK_RETURN}}, 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        UnansweredBoxCloser closer(20s);
        auto watcher = std::async(std::launch::async, [&test] {
            KeysAfterBoxes seen;
            HWND window = wait_for_window(L"Compare with start types");
            if (!window)
                return KeysAfterBoxes{L"no Compare window"};
            seen.list = FindWindowExW(window, nullptr, WC_LISTVIEWW, nullptr);
            auto fail = [&](const std::wstring& step) {
                seen.failure = step;
                PostMessageW(window, WM_CLOSE, 0, 0);
                return seen;
            };
            if (!wait_until([&] { return thread_focus(window) == seen.list; }, 30s))
                return fail(L"the list had no focus at the start");
            // The list fills, and ticks its rows, as the comparison comes in:
            // the ticks change only once every row is there and ticked.
            if (!wait_until(
                    [&] {
                        // A window reading off its thread takes no keys.
                        const int rows = ListView_GetItemCount(seen.list);
                        if (rows != 2 || !IsWindowEnabled(window))
                            return false;
                        for (int row = 0; row < rows; ++row)
                            if (!ListView_GetCheckState(seen.list, row))
                                return false;
                        return true;
                    },
                    10s))
                return fail(L"the list was not filled and ticked");
            for (int row = 0; row < ListView_GetItemCount(seen.list); ++row)
                ListView_SetCheckState(seen.list, row,
                                       std::find(test.ticked.begin(), test.ticked.end(), row) !=
                                           test.ticked.end());
            type_key('P', true);
            for (const auto& [title, key] : test.boxes) {
                HWND box = nullptr;
                if (!wait_until([&] { return (box = find_other_window(title, window)) != nullptr; },
                                30s))
                    return fail(L"no box " + title);
                // Its keys go where its focus is: on one of its buttons.
                if (!wait_until([&] { return IsChild(box, thread_focus(box)) != FALSE; }, 30s))
                    return fail(L"no focus in the box " + title);
                type_key(key);
                if (!wait_until([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 10s))
                    return fail(L"the key left the box open: " + title);
            }
            // Until it takes input again, keys are dropped on purpose (no typing
            // ahead into a busy window); from then on they must work.
            if (!wait_until([&] { return IsWindowEnabled(window) != FALSE; }, 10s))
                return fail(L"the window stayed disabled");
            wait_until([&] { return thread_focus(window) == seen.list; }, 30s);
            seen.focus_after_boxes = thread_focus(window);
            // The second list comes next, then the buttons.
            type_key(VK_TAB);
            seen.tab_left_the_list = wait_until(
                [&] {
                    HWND focus = thread_focus(window);
                    return focus && focus != seen.list && IsChild(window, focus);
                },
                30s);
            for (int presses = 0; presses < 3 && !seen.tab_reached_a_button; ++presses) {
                seen.tab_reached_a_button = wait_until(
                    [&] { return class_name_of(thread_focus(window)) == L"Button"; }, 1s);
                if (!seen.tab_reached_a_button)
                    type_key(VK_TAB);
            }
            type_key(VK_ESCAPE);
            seen.escape_closed = wait_until([&] { return !IsWindowVisible(window); }, 30s);
            if (!seen.escape_closed)
                PostMessageW(window, WM_CLOSE, 0, 0);
            return seen;
        });
        menu_command(IDM_BACKUPS_COMPARE_START_TYPES);
        const KeysAfterBoxes seen = watcher.get();
        EXPECT_EQ(seen.failure, L"");
        EXPECT_EQ(seen.focus_after_boxes, seen.list);
        EXPECT_TRUE(seen.tab_left_the_list);
        EXPECT_TRUE(seen.tab_reached_a_button);
        EXPECT_TRUE(seen.escape_closed);
        for (const SeenDialog& box : closer.unanswered())
            ADD_FAILURE() << "unanswered: " << testing::PrintToString(box.title) << " "
                          << testing::PrintToString(box.text);
        EXPECT_EQ(alpha_.dword_value(L"Start"), test.alpha_after);
    }
}

namespace {

// A batch's backups as the runner writes them: one export of the services
// key, one verified file per service, all under one stamp.
std::vector<std::wstring> back_up_as_a_batch(const std::wstring& folder,
                                             const std::vector<std::wstring>& services) {
    return export_service_backups(services, L"Start", {}, folder);
}

std::wstring file_name_of(const std::wstring& path) {
    return std::filesystem::path(path).filename().wstring();
}

} // namespace

// A batch is one line, named by its services (the display name the file
// holds, else the key name) with its files counted; its services are listed
// below when it is selected; a new window (as after a restart) reads the same
// line from the files alone.
TEST_F(StartTypeWindowsTest, ABatchIsOneLineWithItsServicesBelowAlsoInANewWindow) {
    alpha_.set_text(L"DisplayName", L"Alpha Display");
    const std::vector<std::wstring> batch =
        back_up_as_a_batch(folder_, {L"DorvanelHistAlpha", L"DorvanelHistBeta"});
    ASSERT_EQ(batch.size(), 2u);
    set_written(untouched_file(), 2021);
    open_editor();
    for (const char* window : {"first window", "new window"}) {
        SCOPED_TRACE(window);
        HistoryWindow history(editor().window(), hooks());
        const auto rows = list_rows(history.files_list());
        ASSERT_EQ(rows.size(), 2u); // the batch and the untouched start types
        EXPECT_EQ(rows[0], (std::vector<std::wstring>{
                               rows[0][0], L"2 services: Alpha Display, DorvanelHistBeta",
                               L"3 (Manual)", L"3 (Manual)", L"2 files"}));
        history.select_rows({0});
        EXPECT_EQ(
            list_rows(history.differences_list()),
            (std::vector<std::vector<std::wstring>>{
                {L"DorvanelHistAlpha", L"Alpha Display", L"3 (Manual)", L"3 (Manual)",
                 file_name_of(batch[0])},
                {L"DorvanelHistBeta", L"", L"3 (Manual)", L"3 (Manual)", file_name_of(batch[1])}}));
        // The file names are never cut: their column is as wide as the longest.
        const int needed =
            ListView_GetStringWidth(history.differences_list(), file_name_of(batch[0]).c_str());
        EXPECT_GT(ListView_GetColumnWidth(history.differences_list(), 4), needed);
    }
}

// One key's file of a batch is restored as any backup is.
TEST_F(StartTypeWindowsTest, OneKeyFileOfABatchRestores) {
    const std::vector<std::wstring> batch =
        back_up_as_a_batch(folder_, {L"DorvanelHistAlpha", L"DorvanelHistBeta"});
    alpha_.set_dword(L"Start", 4);
    beta_.set_dword(L"Start", 4);
    open_editor({.choose_restore_file = [&](HWND, const std::wstring&) {
        return std::optional<std::wstring>(batch[0]);
    }});
    const std::vector<SeenDialog> seen =
        run_answering([&] { menu_command(IDM_BACKUPS_RESTORE); },
                      {{L"Restore from backup", L"Yes"}, {L"Restored", L"OK"}});
    ASSERT_TRUE(seen[1].found) << seen[0].text;
    EXPECT_EQ(alpha_.dword_value(L"Start"), 3u);
    EXPECT_EQ(beta_.dword_value(L"Start"), 4u);
}

// A question about several files names the first few and counts the rest.
TEST_F(StartTypeWindowsTest, DeleteOfABatchNamesItsFiles) {
    const std::vector<std::wstring> batch =
        back_up_as_a_batch(folder_, {L"DorvanelHistAlpha", L"DorvanelHistBeta"});
    open_editor();
    HistoryWindow history(editor().window(), hooks());
    const auto files = column(history.files_list(), 4);
    const auto row = std::find(files.begin(), files.end(), L"2 files");
    ASSERT_NE(row, files.end());
    history.select_rows({static_cast<size_t>(row - files.begin())});
    const SeenDialog seen = run_answering([&] { press_key(history.files_list(), VK_DELETE); },
                                          {{L"Delete backups", L"No"}})[0];
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.text, L"Move these 2 files to the Recycle Bin?\n\n" + file_name_of(batch[0]) +
                             L"\n" + file_name_of(batch[1]));
    EXPECT_TRUE(std::filesystem::exists(batch[0]));
}

namespace {

// This computer, whose start-type reads hold on until the window's thread has
// answered a message sent from elsewhere: a read on that thread would wait
// for an answer that cannot come (until the send gives up).
class AnswerWatchingComputer : public TestComputer {
  public:
    explicit AnswerWatchingComputer(HWND window) : TestComputer({}), window_(window) {}
    std::vector<CurrentStartType>
    start_types(const std::optional<std::vector<std::wstring>>& services) override {
        if (!services)
            return TestComputer::start_types(services);
        DWORD_PTR result = 0;
        auto answered = std::async(std::launch::async, [&] {
            return SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 15000, &result) != 0;
        });
        // The send is answered while this read waits for it, or never.
        answered_ = answered_ && answered.get();
        return TestComputer::start_types(services);
    }
    bool every_read_answered() const { return answered_; }

  private:
    HWND window_;
    std::atomic<bool> answered_{true};
};

} // namespace

// The History and the comparison read their files and the start types off
// the window's thread: the window answers while they read.
TEST_F(StartTypeWindowsTest, TheWindowAnswersWhileTheListsAreRead) {
    back_up_as_a_batch(folder_, {L"DorvanelHistAlpha", L"DorvanelHistBeta"});
    const std::wstring file = profile_.folder() + L"\\chosen.reg";
    write_bytes(file, write_start_types_reg({{L"DorvanelHistAlpha", 2, std::nullopt}}));
    open_editor();
    const std::pair<const char*, std::function<void(const StartTypeWindowHooks&)>> cases[] = {
        {"History",
         [&](const StartTypeWindowHooks& watched) {
             HistoryWindow history(editor().window(), watched);
             EXPECT_EQ(list_rows(history.files_list()).size(), 2u);
         }},
        {"Compare",
         [&](const StartTypeWindowHooks& watched) {
             CompareWindow compare(editor().window(), file, watched);
             EXPECT_EQ(list_rows(compare.differences_list()).size(), 1u);
         }},
    };
    for (const auto& [name, open] : cases) {
        SCOPED_TRACE(name);
        AnswerWatchingComputer computer(editor().window());
        StartTypeWindowHooks watched = hooks();
        watched.computer = &computer;
        open(watched);
        EXPECT_TRUE(computer.every_read_answered());
    }
}

// Seven quick set-start runs of the console, one after the other (several
// in each second, their backups named by the same stamp and "_2", "_3"):
// the History shows seven changes of one backup each, as the journal
// groups them, not one line per second.
TEST_F(StartTypeWindowsTest, QuickCommandsInOneSecondAreEachALineOfTheHistory) {
    for (int run = 0; run < 7; ++run) {
        const ConsoleRun done =
            run_console_program({L"set-start", L"DorvanelHistAlpha", L"--to",
                                 run % 2 ? L"manual" : L"disabled", L"--yes", L"--force"});
        ASSERT_EQ(done.exit_code, 0u) << done.err;
    }
    open_editor();
    HistoryWindow history(editor().window(), hooks());
    std::vector<std::wstring> lines;
    for (const std::vector<std::wstring>& row : list_rows(history.files_list()))
        if (row[1] == L"DorvanelHistAlpha")
            lines.push_back(row[4]);
    ASSERT_EQ(lines.size(), 7u) << testing::PrintToString(lines);
    std::set<std::wstring> stamps;
    for (const std::wstring& file : lines) {
        EXPECT_TRUE(file.starts_with(L"HKLM_SYSTEM_CurrentControlSet_Services_DorvanelHistAlpha_"))
            << testing::PrintToString(file);
        stamps.insert(file.substr(57, 15));
    }
    std::cout << "7 commands in " << stamps.size() << " distinct seconds\n";
}