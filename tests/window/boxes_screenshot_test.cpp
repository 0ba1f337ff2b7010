// The one question of a running service disabled from the table, and the
// Progress window with its bar, as the screen shows them (stop_question_DPI.bmp
// and progress_DPI.bmp beside the test program, DPI the system's: run in a
// prefix with another LogPixels for 150 % and 200 %).
#include "support/dialog_driver.h"
#include "support/editor_fixture.h"
#include "support/registered_service.h"
#include "support/registry_fixture.h"
#include "support/screenshot.h"
#include "ui/ui_support.h"
#include "window/batch_progress_panel.h"
#include "window/control_ids.h"

#include <commctrl.h>

#include <filesystem>
#include <future>
#include <memory>
#include <thread>

namespace {

const std::wstring SERVICES_KEY = L"SYSTEM\\CurrentControlSet\\Services\\";

std::wstring with_dpi(const std::wstring& name) {
    return name + L"_" + std::to_wstring(GetDpiForSystem()) + L".bmp";
}

// Waits for a visible window titled `title` that `ready` accepts, saves it
// as `file`, then runs `after` on it.
std::future<bool> shoot_when(const std::wstring& title, std::function<bool(HWND)> ready,
                             std::wstring file, std::function<void(HWND)> after) {
    return std::async(std::launch::async, [=] {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline) {
            HWND window = find_process_window(title);
            if (window && ready(window)) {
                std::this_thread::sleep_for(300ms); // painted
                RECT area{};
                GetWindowRect(window, &area);
                save_bitmap(capture_screen(area), file);
                after(window);
                return true;
            }
            std::this_thread::sleep_for(5ms);
        }
        return false;
    });
}

// The watcher reads window texts, which this thread answers: keep answering.
bool shot_taken(std::future<bool>& shot) {
    pump_messages_until(
        [&] { return shot.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60s);
    return shot.get();
}

} // namespace

TEST_F(EditorTest, ScreenshotOfTheQuestionWithTheStop) {
    TemporaryProfile profile{UntouchedStartTypes::already_saved};
    const std::wstring name = L"DorvanelShotSvc";
    RegisteredService registered(name);
    ASSERT_TRUE(registered.start());
    open_editor();
    search_and_wait(name);
    ListView_SetItemState(controls().tree, 0, LVIS_SELECTED, LVIS_SELECTED);
    pump_messages_for(50ms);
    const std::wstring file = with_dpi(L"stop_question");
    std::future<bool> shot = shoot_when(
        L"Confirm registry write", [](HWND box) { return find_child_button(box, L"No"); }, file,
        [](HWND box) { PostMessageW(find_child_button(box, L"No"), BM_CLICK, 0, 0); });
    menu_command(IDM_TABLE_SET_DISABLED);
    ASSERT_TRUE(shot_taken(shot));
    EXPECT_TRUE(std::filesystem::exists(beside_test_program(file)));
}

TEST_F(EditorTest, ScreenshotOfTheProgressWindow) {
    TemporaryProfile profile{UntouchedStartTypes::already_saved};
    std::vector<std::unique_ptr<TestKey>> keys;
    for (int index = 0; index < 300; ++index) {
        keys.push_back(std::make_unique<TestKey>(
            HKEY_LOCAL_MACHINE, SERVICES_KEY + L"DorvanelShotBar" + std::to_wstring(index)));
        keys.back()->set_dword(L"Start", 3);
    }
    open_editor();
    search_and_wait(L"DorvanelShotBar");
    ListView_SetItemState(controls().tree, -1, LVIS_SELECTED, LVIS_SELECTED);
    pump_messages_for(50ms);
    const std::wstring file = with_dpi(L"progress");
    // Shot while writing, then cancelled: the rest is not needed.
    std::future<bool> shot = shoot_when(
        BATCH_PROGRESS_TITLE,
        [](HWND panel) {
            HWND label = FindWindowExW(panel, nullptr, L"STATIC", nullptr);
            return label && window_text(label).starts_with(L"Writing ") &&
                   !window_text(label).starts_with(L"Writing 0 ");
        },
        file,
        [](HWND panel) { PostMessageW(find_child_button(panel, L"Cancel"), BM_CLICK, 0, 0); });
    DialogAnswerer confirm(L"Confirm registry write", L"Yes");
    DialogAnswerer summary(L"Start types changed", L"OK");
    menu_command(IDM_TABLE_SET_DISABLED);
    ASSERT_TRUE(shot_taken(shot));
    EXPECT_TRUE(summary.result().found);
    EXPECT_TRUE(std::filesystem::exists(beside_test_program(file)));
}
