// View > Windows' names against references that resolve for real: the
// stand-in DLLs in the prefix's system32, service keys that point into them.
#include "support/editor_fixture.h"
#include "support/dialog_driver.h"
#include "support/registry_fixture.h"
#include "support/windows_texts.h"

#include "core/windows_names.h"
#include "window/commands.h"

#include <algorithm>
#include <commctrl.h>
#include <future>
#include <thread>

namespace {

const std::wstring SPOOL_REFERENCE = L"@%systemroot%\\system32\\spoolsv.exe,-1";
const std::wstring REGISTRY_REFERENCE = L"@regsvc.dll,-1";
const std::wstring SPOOL_DESCRIPTION =
    L"This service spools print jobs and handles interaction with the printer. If you turn off "
    L"this service, you won't be able to print or see your printers.";

class WindowsNamesWindowTest : public EditorTest {
  protected:
    void SetUp() override {
        install_windows_text_stand_ins();
        spool_.set_dword(L"Start", 3);
        spool_.set_text(L"DisplayName", SPOOL_REFERENCE);
        spool_.set_text(L"Description", L"@%systemroot%\\system32\\spoolsv.exe,-2");
        registry_.set_dword(L"Start", 4);
        registry_.set_text(L"DisplayName", REGISTRY_REFERENCE);
        RegDeleteTreeW(HKEY_CURRENT_USER, settings_subkey_.c_str());
    }
    void TearDown() override {
        EditorTest::TearDown();
        RegDeleteTreeW(HKEY_CURRENT_USER, settings_subkey_.c_str());
    }
    void open_remembering() { open_editor({.settings_key = L"HKCU\\" + settings_subkey_}); }
    std::wstring display_of(const std::wstring& key) {
        const std::optional<int> row = row_of_key(key);
        return row ? table_rows()[static_cast<size_t>(*row)][1] : L"(not listed)";
    }
    void choose_windows_names() {
        const size_t before = log_line_count();
        SendMessageW(editor().window(), WM_COMMAND, MAKEWPARAM(IDM_VIEW_WINDOWS_NAMES, 0), 0);
        wait_for_search_end(before); // the last search again, with the choice
    }
    size_t times_logged(std::wstring_view line) {
        const std::vector<std::wstring> lines = log_entries_without_time();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), std::wstring(line)));
    }

    TestKey spool_ = TestKey::service(L"DvnNamesSpool");
    TestKey registry_ = TestKey::service(L"DvnNamesRegistry");
    std::wstring settings_subkey_ =
        L"Software\\DorvanelTests\\WindowsNames" + std::to_wstring(GetCurrentProcessId());
};

TEST_F(WindowsNamesWindowTest, TheChoiceShowsAndFindsWindowsNamesAndIsRemembered) {
    open_remembering();
    // Off: the table and the search are today's, the stored text, and one
    // line says where Windows' names are.
    search_and_wait(L"dvnnames");
    EXPECT_EQ(display_of(L"DvnNamesSpool"), SPOOL_REFERENCE);
    EXPECT_EQ(display_of(L"DvnNamesRegistry"), REGISTRY_REFERENCE);
    EXPECT_EQ(log_entries_without_time().back(), REFERENCE_NAMES_LINE);
    // The tip names the service as Windows does, whatever the choice.
    const size_t spool_row = static_cast<size_t>(row_of_key(L"DvnNamesSpool").value());
    EXPECT_EQ(editor().row_tip_text(spool_row, ServiceColumn::key).substr(0, 200),
              (L"Print Spooler (DvnNamesSpool)\r\n\r\n" + SPOOL_DESCRIPTION).substr(0, 200));
    search_and_wait(L"print spooler");
    EXPECT_EQ(display_of(L"DvnNamesSpool"), L"(not listed)");
    EXPECT_EQ(times_logged(REFERENCE_NAMES_LINE), 1u) << "told once";

    // On: the last search again finds the service by Windows' name.
    choose_windows_names();
    EXPECT_EQ(display_of(L"DvnNamesSpool"), L"Print Spooler");
    search_and_wait(L"remote registry");
    EXPECT_EQ(display_of(L"DvnNamesRegistry"), L"Remote Registry");
    search_and_wait(L"regsvc.dll"); // the stored text is still found
    EXPECT_EQ(display_of(L"DvnNamesRegistry"), L"Remote Registry");
    EXPECT_EQ(times_logged(REFERENCE_NAMES_LINE), 1u);

    // Remembered: the next window opens with the choice on.
    close_editor();
    open_remembering();
    search_and_wait(L"print spooler");
    EXPECT_EQ(display_of(L"DvnNamesSpool"), L"Print Spooler");
}

// Properties, with the choice off: its title and its Display name row give
// Windows' name, its Description row Windows' text.
TEST_F(WindowsNamesWindowTest, PropertiesGiveWindowsNamesWhateverTheChoice) {
    open_editor();
    search_and_wait(L"dvnnamesspool");
    ASSERT_EQ(column_texts(0), std::vector<std::wstring>{L"DvnNamesSpool"});
    ListView_SetItemState(controls().tree, 0, LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
    pump_messages_for(50ms);
    auto rows = std::async(std::launch::async, [] {
        std::vector<std::wstring> seen;
        HWND window = nullptr;
        for (int tries = 0; tries < 1500 && !window; ++tries) { // 30 s
            window = find_process_window(L"Print Spooler Properties");
            // Titled with the stored text: the fault this test is for. Closed,
            // so that the window's modal loop ends and the test reports it.
            if (HWND stored = find_process_window(SPOOL_REFERENCE + L" Properties")) {
                PostMessageW(stored, WM_CLOSE, 0, 0);
                return seen;
            }
            std::this_thread::sleep_for(20ms);
        }
        if (!window)
            return seen;
        std::this_thread::sleep_for(200ms);
        // The Details page's list of every fact: the control after its label.
        HWND list = nullptr;
        for (HWND child = GetWindow(window, GW_CHILD); child && !list;
             child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t label[64] = {};
            GetWindowTextW(child, label, static_cast<int>(std::size(label)));
            if (std::wstring(label) == L"All &facts:")
                list = GetWindow(child, GW_HWNDNEXT);
        }
        for (int row = 0; row < 3; ++row) {
            wchar_t buffer[1024] = {};
            LVITEMW item{};
            item.iSubItem = 1;
            item.pszText = buffer;
            item.cchTextMax = static_cast<int>(std::size(buffer));
            SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                         reinterpret_cast<LPARAM>(&item));
            seen.push_back(buffer);
        }
        PostMessageW(window, WM_CLOSE, 0, 0);
        return seen;
    });
    SendMessageW(editor().window(), WM_COMMAND, MAKEWPARAM(IDM_TABLE_PROPERTIES, 0), 0);
    const std::vector<std::wstring> seen = rows.get();
    ASSERT_EQ(seen.size(), 3u) << "no window titled \"Print Spooler Properties\"";
    EXPECT_EQ(seen[0], L"DvnNamesSpool");
    EXPECT_EQ(seen[1], L"Print Spooler");
    EXPECT_EQ(seen[2], SPOOL_DESCRIPTION);
}

} // namespace
