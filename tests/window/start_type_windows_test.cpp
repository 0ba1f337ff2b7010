// The History and the comparison with a start-type file, end to end: real
// files in a temporary backups folder, real service keys, the main window's
// runner with its boxes answered here.
#include "support/editor_fixture.h"

#include "core/start_type_file.h"
#include "system/start_type_backup.h"
#include "support/registry_fixture.h"
#include "support/screenshot.h"
#include "window/control_ids.h"
#include "window/start_type_windows.h"

#include <commctrl.h>

#include <filesystem>
#include <future>
#include <thread>
#include <fstream>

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
        hooks.computer = &editor().computer();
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
    EXPECT_EQ(column(files, 1),
              (std::vector<std::wstring>{saved_name, untouched_name, L"alpha by hand.reg",
                                         L"beta by hand.reg", L"broken.reg"}));
    const auto rows = list_rows(files);
    EXPECT_EQ(rows[0][2], L"start types of 2 services");
    EXPECT_EQ(rows[1][2], SERVICES + L"Spooler");
    EXPECT_EQ(rows[2], (std::vector<std::wstring>{rows[2][0], L"alpha by hand.reg",
                                                  SERVICES + L"DorvanelHistAlpha", L"2 (Automatic)",
                                                  L"3 (Manual)"}));
    EXPECT_EQ(rows[2][0].substr(0, 5), L"2020-");
    EXPECT_EQ(rows[4][2].substr(0, 13), L"not readable:");

    // By name, then the other way round.
    history.sort_by(HistoryColumn::file);
    EXPECT_EQ(column(files, 1).front(), L"alpha by hand.reg");
    history.sort_by(HistoryColumn::file);
    EXPECT_EQ(column(files, 1).back(), L"alpha by hand.reg");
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
        const auto rows = column(history.files_list(), 1);
        const auto row = std::find(rows.begin(), rows.end(), L"unwanted.reg");
        ASSERT_NE(row, rows.end());
        history.select_rows({static_cast<size_t>(row - rows.begin())});
        const SeenDialog seen = run_answering([&] { press_key(history.files_list(), VK_DELETE); },
                                              {{L"Delete backups", answer}})[0];
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(seen.text, L"Move this file to the Recycle Bin?\n\n" + file);
        EXPECT_EQ(std::filesystem::exists(file), kept);
        const auto after = column(history.files_list(), 1);
        EXPECT_EQ(std::find(after.begin(), after.end(), L"unwanted.reg") != after.end(), kept);
    }
}
