// The window's part of the journal: a console batch killed in the middle is
// told in the log of the window's next start (once), and the window's Undo,
// with no change of its own session, puts back exactly what it wrote.
#include "support/console_program.h"
#include "support/dialog_driver.h"
#include "support/editor_fixture.h"
#include "support/registry_fixture.h"
#include "window/control_ids.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <memory>

namespace {

constexpr size_t SERVICES = 40;

std::wstring service_name(size_t index) {
    wchar_t name[32];
    swprintf(name, 32, L"DorvanelWindowKill%02zu", index);
    return name;
}

class JournalWindowTest : public EditorTest {
  protected:
    JournalWindowTest() {
        for (size_t index = 0; index < SERVICES; ++index) {
            keys_.push_back(std::make_unique<TestKey>(HKEY_LOCAL_MACHINE,
                                                      L"SYSTEM\\CurrentControlSet\\Services\\" +
                                                          service_name(index)));
            keys_.back()->set_dword(L"Start", 3);
        }
    }
    DWORD start_of(size_t index) const { return keys_[index]->dword_value(L"Start"); }
    size_t disabled_count() const {
        size_t count = 0;
        for (size_t index = 0; index < SERVICES; ++index)
            count += start_of(index) == 4;
        return count;
    }
    size_t told_count() {
        const std::vector<std::wstring> entries = log_entries_without_time();
        return static_cast<size_t>(
            std::count_if(entries.begin(), entries.end(), [](const std::wstring& line) {
                return line.find(L"did not finish") != std::wstring::npos;
            }));
    }

    // The console child finds the same profile, so the same backups folder.
    TemporaryProfile profile_{UntouchedStartTypes::already_saved};
    std::vector<std::unique_ptr<TestKey>> keys_;
};

TEST_F(JournalWindowTest, AKilledConsoleBatchIsToldAtTheWindowsStartAndUndone) {
    std::vector<std::wstring> arguments{L"set-start"};
    for (size_t index = 0; index < SERVICES; ++index)
        arguments.push_back(service_name(index));
    arguments.insert(arguments.end(), {L"--to", L"disabled", L"--yes", L"--force", L"--no-backup"});
    const ConsoleRun run =
        run_console_program(arguments, ConsoleInput::nul_device, 120000, ConsoleOutput::captured,
                            [&] { return start_of(10) == 4; });
    ASSERT_TRUE(run.killed) << "the batch ended before the kill: " << run.err;
    const size_t written = disabled_count();
    ASSERT_GT(written, 0u);
    ASSERT_LT(written, SERVICES) << "killed after the last write";

    open_editor();
    const std::vector<std::wstring> entries = log_entries_without_time();
    const std::wstring told = L" did not finish: " + std::to_wstring(written) + L" were written, " +
                              std::to_wstring(SERVICES - written) +
                              L" not. Backups \u2192 History shows them; Undo puts them back.";
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [&](const std::wstring& line) {
        return line.starts_with(L"A change of 40 services on ") && line.ends_with(told);
    })) << testing::PrintToString(entries);
    EXPECT_TRUE(editor().can_undo());

    const size_t before = log_entries_without_time().size();
    std::vector<SeenDialog> seen =
        run_answering([this] { press_key(controls().tree, 'Z', {.control = true}); },
                      {{L"Confirm undo", L"Yes"}});
    ASSERT_TRUE(seen[0].found);
    EXPECT_EQ(disabled_count(), 0u);
    const std::vector<std::wstring> after = log_entries_without_time();
    EXPECT_EQ(static_cast<size_t>(std::count_if(
                  after.begin() + static_cast<std::ptrdiff_t>(before), after.end(),
                  [](const std::wstring& line) { return line.starts_with(L"Undid "); })),
              written);
    EXPECT_FALSE(editor().can_undo());

    // Told once: the next start says nothing more of it.
    close_editor();
    open_editor();
    EXPECT_EQ(told_count(), 0u);

    // A finished command of an earlier run is reached too, and only its services.
    close_editor();
    const ConsoleRun finished =
        run_console_program({L"set-start", service_name(3), service_name(5), L"--to", L"disabled",
                             L"--yes", L"--force", L"--no-backup"});
    ASSERT_EQ(finished.exit_code, 0u) << finished.err;
    keys_[7]->set_dword(L"Start", 4); // another hand's, left alone
    open_editor();
    EXPECT_EQ(told_count(), 0u);
    seen = run_answering([this] { press_key(controls().tree, 'Z', {.control = true}); },
                         {{L"Confirm undo", L"Yes"}});
    ASSERT_TRUE(seen[0].found);
    EXPECT_EQ(start_of(3), 3u);
    EXPECT_EQ(start_of(5), 3u);
    EXPECT_EQ(start_of(7), 4u);
}

// Windows asks before it ends the session: while a change runs (here, its
// confirmation is up) the window answers no and says why in the log; at
// any other time it lets the session end.
TEST_F(JournalWindowTest, TheEndOfTheSessionIsHeldBackWhileAChangeRuns) {
    TestKey key = TestKey::under_current_user(L"JournalSessionEnd");
    key.set_dword(L"Level", 1);
    open_editor();
    const HWND window = editor().window();
    EXPECT_EQ(SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    editor().set_path_var(key.path());
    editor().set_value_name_var(L"Level");
    editor().set_value_data_var(L"2");
    std::atomic<LRESULT> answer{-1};
    std::thread asker([&] {
        HWND box = nullptr;
        const ULONGLONG until = GetTickCount64() + 30000;
        while (!(box = find_process_window(L"Confirm registry write")) && GetTickCount64() < until)
            Sleep(10);
        if (!box)
            return;
        DWORD_PTR result = 1;
        if (SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL,
                                30000, &result))
            answer = static_cast<LRESULT>(result);
        PostMessageW(box, WM_COMMAND, IDNO, 0);
    });
    press(controls().apply_button);
    asker.join();
    EXPECT_EQ(answer.load(), FALSE);
    EXPECT_EQ(key.dword_value(L"Level"), 1u);
    const std::vector<std::wstring> entries = log_entries_without_time();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const std::wstring& line) {
        return line.starts_with(L"Windows asked to end the session while a change writes (Writing "
                                L"registry changes)");
    })) << testing::PrintToString(entries);
    EXPECT_EQ(SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
}

} // namespace
