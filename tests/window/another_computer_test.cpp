// File → "Connect to another computer…" with the real connection: under Wine
// this computer's own name gives a working registry connection and Service
// Control Manager, so the main task runs through the remote path end to end.
#include "registry_data/backup_naming.h"
#include "support/dialog_driver.h"
#include "support/editor_fixture.h"
#include "support/registry_fixture.h"
#include "support/screenshot.h"
#include "system/remote_computer.h"
#include "ui/ui_support.h"
#include "window/control_ids.h"

#include <algorithm>
#include <filesystem>
#include <future>

namespace {

std::wstring own_name() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    EXPECT_TRUE(GetComputerNameW(name, &length));
    return name;
}

// Another computer never imports through the reg tool: one that tried would fail the test.
ComputerConnector remote_connector() {
    return [](const std::wstring& name) -> std::shared_ptr<Computer> {
        LocalComputerHooks hooks;
        hooks.import_reg_file = [](const std::wstring& file, const ProcessLimits&) {
            ADD_FAILURE() << "reg import of " << testing::PrintToString(file);
        };
        return std::make_shared<RemoteComputer>(name, hooks);
    };
}

std::vector<std::wstring> files_in(const std::wstring& folder) {
    std::vector<std::wstring> files;
    if (std::filesystem::is_directory(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            files.push_back(entry.path().wstring());
    return files;
}

// A visible window of `beside`'s thread titled `title`, other than `beside`.
HWND other_window_titled(HWND beside, const std::wstring& title) {
    struct Search {
        HWND beside;
        const std::wstring& title;
        HWND found = nullptr;
    } search{beside, title};
    EnumThreadWindows(
        GetWindowThreadProcessId(beside, nullptr),
        [](HWND window, LPARAM data) -> BOOL {
            auto* looked = reinterpret_cast<Search*>(data);
            if (window != looked->beside && IsWindowVisible(window) &&
                window_text(window) == looked->title) {
                looked->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

class AnotherComputerTest : public EditorTest {
  protected:
    std::vector<SeenDialog> connect_answering(const std::wstring& typed,
                                              const std::vector<Answer>& after = {}) {
        std::vector<Answer> answers = {{L"Connect to another computer", L"Connect", typed}};
        answers.insert(answers.end(), after.begin(), after.end());
        return run_answering([this] { menu_command(IDM_FILE_CONNECT_ANOTHER); }, answers);
    }
    bool log_has(const std::wstring& entry) {
        const auto entries = log_entries_without_time();
        return std::find(entries.begin(), entries.end(), entry) != entries.end();
    }
};

TEST_F(AnotherComputerTest, TheMainTaskUndoAndRestoreGoThroughTheConnection) {
    const TestKey service = TestKey::service(L"ZzConnectTarget");
    service.set_dword(L"Start", 3);
    TemporaryProfile profile{UntouchedStartTypes::already_saved};
    std::wstring restore_file;
    std::wstring offered_folder;
    EditorSetup setup;
    setup.connect = remote_connector();
    setup.choose_restore_file = [&](HWND, const std::wstring& folder) {
        offered_folder = folder;
        return std::optional<std::wstring>(restore_file);
    };
    open_editor(setup);
    const std::wstring title_here = window_text(editor().window());
    const std::wstring name = own_name();

    size_t before = log_line_count();
    ASSERT_TRUE(connect_answering(L"  \\\\" + name + L" ")[0].found);
    wait_for_search_end(before);
    EXPECT_EQ(window_text(editor().window()), name + L" - " + title_here);
    EXPECT_EQ(editor().status_bar().part_text(2), L"Administrator on " + name);
    EXPECT_TRUE(log_has(L"Connected to " + name + L": the table, reads, changes and backups are " +
                        L"now those of " + name + L"."));

    // The change: its question names the computer; the backup is the
    // program's own, in a folder of the computer's name.
    search_and_wait(L"ZzConnectTarget");
    std::optional<int> row = row_of_key(L"ZzConnectTarget");
    ASSERT_TRUE(row);
    click_row(*row);
    const std::wstring computer_folder = profile.backup_folder() + L"\\" + make_safe_filename(name);
    auto seen =
        apply_answering({{L"Confirm registry write", L"Yes"}, {L"Registry updated", L"OK"}});
    ASSERT_TRUE(seen[1].found);
    EXPECT_EQ(seen[0].text.rfind(L"On " + name + L":\n\n", 0), 0u)
        << testing::PrintToString(seen[0].text);
    EXPECT_EQ(service.dword_value(L"Start"), 4u);
    std::vector<std::wstring> backups;
    for (const std::wstring& file : files_in(computer_folder))
        if (file.find(L"ZzConnectTarget") != std::wstring::npos)
            backups.push_back(file);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_NE(read_utf16_file(backups[0]).find(L"\"Start\"=dword:00000003"), std::wstring::npos);
    EXPECT_TRUE(log_has(L"Backup exported: " + backups[0]));

    // Undo puts it back through the connection.
    seen = run_answering([this] { menu_command(IDM_BACKUPS_UNDO); }, {{L"Confirm undo", L"Yes"}});
    ASSERT_TRUE(seen[0].found);
    EXPECT_EQ(seen[0].text.rfind(L"On " + name + L":\n\n", 0), 0u);
    EXPECT_EQ(service.dword_value(L"Start"), 3u);

    // Restore of the backup: written value by value, never by reg import.
    service.set_dword(L"Start", 2);
    restore_file = backups[0];
    seen = run_answering([this] { menu_command(IDM_BACKUPS_RESTORE); },
                         {{L"Restore from backup", L"Yes"}, {L"Restored", L"OK"}});
    ASSERT_TRUE(seen[1].found) << testing::PrintToString(log_entries_without_time().back());
    EXPECT_EQ(service.dword_value(L"Start"), 3u);
    EXPECT_EQ(offered_folder, computer_folder); // the chooser opens on that computer's backups

    // And back to this computer: its own title and rights again.
    before = log_line_count();
    menu_command(IDM_FILE_CONNECT_THIS);
    wait_for_search_end(before);
    EXPECT_EQ(window_text(editor().window()), title_here);
    EXPECT_EQ(editor().status_bar().part_text(2), L"Running as administrator");
    EXPECT_TRUE(log_has(L"Back on this computer."));
}

TEST_F(AnotherComputerTest, AnUnknownNameEndsInOneMessageAndChangesNothing) {
    EditorSetup setup;
    setup.connect = remote_connector();
    open_editor(setup);
    const std::wstring title_here = window_text(editor().window());
    // Typed, then Return in the field: Connect is the default button.
    auto seen =
        run_answering([this] { menu_command(IDM_FILE_CONNECT_ANOTHER); },
                      {{L"Connect to another computer", RETURN_KEY, L"dorvanel-no-such-host"},
                       {L"Connection failed", L"OK"}});
    ASSERT_TRUE(seen[0].found);
    ASSERT_TRUE(seen[1].found) << "Return in the name field did not connect";
    EXPECT_EQ(seen[1].text.rfind(L"Could not reach the registry of dorvanel-no-such-host.", 0), 0u)
        << testing::PrintToString(seen[1].text);
    EXPECT_NE(seen[1].text.find(L"Nothing was changed."), std::wstring::npos);
    EXPECT_EQ(window_text(editor().window()), title_here);
    EXPECT_FALSE(editor().workspace().on_another_computer());
}

// A computer slow to answer: the wait has a Cancel, and a connection that
// arrives after it is dropped.
TEST_F(AnotherComputerTest, CancelLeavesTheWindowOnThisComputer) {
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    EditorSetup setup;
    setup.connect = [answered, real = remote_connector()](const std::wstring&) {
        answered.wait();
        return real(own_name());
    };
    open_editor(setup);
    const std::wstring title_here = window_text(editor().window());
    auto seen = connect_answering(L"SLOWHOST", {{L"Connecting", L"Cancel"}});
    ASSERT_TRUE(seen[1].found);
    EXPECT_EQ(seen[1].text, L"Connecting to SLOWHOST\u2026");
    EXPECT_TRUE(log_has(L"Connection to SLOWHOST cancelled; nothing was changed."));
    answer.set_value();
    pump_messages_for(500ms);
    EXPECT_EQ(window_text(editor().window()), title_here);
    EXPECT_FALSE(editor().workspace().on_another_computer());
}

// The name dialog as the screen shows it (connect_dialog.bmp beside the
// test program), every control inside the dialog's client area.
TEST_F(AnotherComputerTest, ScreenshotOfTheConnectDialog) {
    EditorSetup setup;
    setup.connect = remote_connector();
    open_editor(setup);
    auto watcher = std::async(std::launch::async, [] {
        HWND dialog = nullptr;
        for (int look = 0; look < 1500 && !dialog; ++look) {
            dialog = find_process_window(L"Connect to another computer");
            Sleep(20);
        }
        if (!dialog)
            return std::vector<std::wstring>{L"no dialog"};
        Sleep(300); // painted
        RECT client{};
        GetClientRect(dialog, &client);
        MapWindowPoints(dialog, nullptr, reinterpret_cast<POINT*>(&client), 2);
        std::vector<std::wstring> outside;
        for (HWND child = GetWindow(dialog, GW_CHILD); child;
             child = GetWindow(child, GW_HWNDNEXT)) {
            RECT box{};
            GetWindowRect(child, &box);
            if (box.left < client.left || box.top < client.top || box.right > client.right ||
                box.bottom > client.bottom)
                outside.push_back(window_text(child));
        }
        RECT frame{};
        GetWindowRect(dialog, &frame);
        save_bitmap(capture_screen(frame), L"connect_dialog.bmp");
        PostMessageW(dialog, WM_CLOSE, 0, 0);
        return outside;
    });
    menu_command(IDM_FILE_CONNECT_ANOTHER);
    EXPECT_EQ(watcher.get(), std::vector<std::wstring>{});
    EXPECT_TRUE(std::filesystem::exists(beside_test_program(L"connect_dialog.bmp")));
}

} // namespace

// Connect with no name (blanks and backslashes name none either): a sentence
// says what is missing, and the dialog stays open for the name.
TEST_F(AnotherComputerTest, AnEmptyNameIsToldAndTheDialogStays) {
    EditorSetup setup;
    setup.connect = remote_connector();
    open_editor(setup);
    const std::wstring title = L"Connect to another computer";
    for (const std::wstring typed : {L"", L" \\\\ "}) {
        SCOPED_TRACE(testing::PrintToString(typed));
        std::future<std::pair<std::vector<std::wstring>, bool>> seen =
            std::async(std::launch::async, [&] {
                std::pair<std::vector<std::wstring>, bool> told{{}, false};
                const auto deadline = std::chrono::steady_clock::now() + 30s;
                HWND dialog = nullptr;
                while (!(dialog = find_process_window(title)) &&
                       std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(10ms);
                if (!dialog)
                    return told;
                DWORD_PTR ignored = 0;
                HWND field = FindWindowExW(dialog, nullptr, L"EDIT", nullptr);
                SendMessageTimeoutW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()),
                                    SMTO_ABORTIFHUNG, 5000, &ignored);
                PostMessageW(find_child_button(dialog, L"Connect"), BM_CLICK, 0, 0);
                // The sentence's box, owned by the dialog.
                HWND box = nullptr;
                while (!box && std::chrono::steady_clock::now() < deadline) {
                    HWND found = other_window_titled(dialog, title);
                    if (found)
                        box = found;
                    else
                        std::this_thread::sleep_for(10ms);
                }
                if (!box)
                    return told;
                std::this_thread::sleep_for(50ms);
                told.first = static_texts(box);
                SendMessageTimeoutW(find_child_button(box, L"OK"), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG,
                                    5000, &ignored);
                const auto stays_until = std::chrono::steady_clock::now() + 500ms;
                while (std::chrono::steady_clock::now() < stays_until && IsWindow(dialog))
                    std::this_thread::sleep_for(10ms);
                told.second = IsWindow(dialog) && IsWindowVisible(dialog);
                PostMessageW(find_child_button(dialog, L"Cancel"), BM_CLICK, 0, 0);
                return told;
            });
        menu_command(IDM_FILE_CONNECT_ANOTHER);
        // The watcher reads window texts, which this thread answers: keep answering.
        pump_messages_until(
            [&] { return seen.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            90s);
        const auto [texts, stayed] = seen.get();
        EXPECT_NE(std::find(texts.begin(), texts.end(), L"Type the name of the computer."),
                  texts.end())
            << testing::PrintToString(texts);
        EXPECT_TRUE(stayed) << "the dialog closed on an empty name";
        EXPECT_FALSE(editor().workspace().on_another_computer());
    }
}
