// View > Columns: In Effect and Process ID for real services made with
// CreateServiceW, read from the prefix's Service Control Manager and
// following what is done to them elsewhere.
#include "support/editor_fixture.h"
#include "support/registered_service.h"
#include "support/triggered_service.h"
#include "window/commands.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>

using namespace std::chrono_literals;

namespace {

constexpr int PROCESS_ID = static_cast<int>(ServiceColumn::process_id);
constexpr int IN_EFFECT = static_cast<int>(ServiceColumn::in_effect);
constexpr int STARTUP_TYPE = static_cast<int>(ServiceColumn::startup_type);
constexpr int CURRENT_START = static_cast<int>(ServiceColumn::start);

// The process id as the manager reports it; 0 while it runs in none.
DWORD manager_process_id(const std::wstring& service) {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE handle = OpenServiceW(manager, service.c_str(), SERVICE_QUERY_STATUS);
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    QueryServiceStatusEx(handle, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                         sizeof(status), &needed);
    CloseServiceHandle(handle);
    CloseServiceHandle(manager);
    return status.dwProcessId;
}

bool set_start_type_through_manager(const std::wstring& service, DWORD start) {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE handle = OpenServiceW(manager, service.c_str(), SERVICE_CHANGE_CONFIG);
    const BOOL changed =
        ChangeServiceConfigW(handle, SERVICE_NO_CHANGE, start, SERVICE_NO_CHANGE, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr);
    CloseServiceHandle(handle);
    CloseServiceHandle(manager);
    return changed != FALSE;
}

class ManagerColumnsTest : public EditorTest {
  protected:
    std::wstring cell(const std::wstring& key, int column) {
        const std::optional<int> row = row_of_key(key);
        return row ? column_texts(column).at(static_cast<size_t>(*row)) : L"(no row)";
    }
    bool cell_becomes(const std::wstring& key, int column, const std::wstring& wanted) {
        return pump_messages_until([&] { return cell(key, column) == wanted; }, 30s);
    }
};

TEST_F(ManagerColumnsTest, ProcessIdAndInEffectComeThroughTheMenuAndFollowTheServices) {
    const std::wstring running = L"DorvanelColsRunning";
    const std::wstring stopped = L"DorvanelColsStopped";
    RegisteredService runs(running);
    RegisteredService stays(stopped);
    ASSERT_TRUE(runs.start());
    open_editor({.status_refresh_period = 200ms});
    search_and_wait(L"DorvanelCols");
    ASSERT_TRUE(row_of_key(running) && row_of_key(stopped));
    EXPECT_EQ(ListView_GetColumnWidth(controls().tree, PROCESS_ID), 0) << "off by default";
    EXPECT_EQ(ListView_GetColumnWidth(controls().tree, IN_EFFECT), 0) << "off by default";

    menu_command(IDM_VIEW_COLUMN_PROCESS_ID);
    EXPECT_GT(ListView_GetColumnWidth(controls().tree, PROCESS_ID), 0);
    const DWORD process = manager_process_id(running);
    ASSERT_NE(process, 0u);
    EXPECT_TRUE(cell_becomes(running, PROCESS_ID, std::to_wstring(process)))
        << testing::PrintToString(cell(running, PROCESS_ID));
    // The read that brought it asked the manager nothing more: In Effect is hidden.
    EXPECT_EQ(cell(running, IN_EFFECT), L"");

    menu_command(IDM_VIEW_COLUMN_IN_EFFECT);
    EXPECT_GT(ListView_GetColumnWidth(controls().tree, IN_EFFECT), 0);
    EXPECT_TRUE(cell_becomes(running, IN_EFFECT, L"Manual"))
        << testing::PrintToString(cell(running, IN_EFFECT));
    EXPECT_EQ(cell(stopped, PROCESS_ID), L"");
    EXPECT_EQ(cell(stopped, IN_EFFECT), L"Manual");

    // Through the manager, In Effect follows; a Start written straight into
    // the registry changes Current Start, not what the manager uses.
    ASSERT_TRUE(set_start_type_through_manager(stopped, SERVICE_AUTO_START));
    EXPECT_TRUE(cell_becomes(stopped, IN_EFFECT, L"Automatic"))
        << testing::PrintToString(cell(stopped, IN_EFFECT));
    const DWORD disabled = SERVICE_DISABLED;
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE,
                              (L"SYSTEM\\CurrentControlSet\\Services\\" + stopped).c_str(),
                              L"Start", REG_DWORD, &disabled, sizeof(disabled)),
              ERROR_SUCCESS);
    EXPECT_TRUE(cell_becomes(stopped, CURRENT_START, expected_start_text(4)));
    // A later pass (set off by a change of the other service) still finds
    // the manager using Automatic.
    ASSERT_TRUE(set_start_type_through_manager(running, SERVICE_DISABLED));
    EXPECT_TRUE(cell_becomes(running, IN_EFFECT, L"Disabled"));
    EXPECT_EQ(cell(stopped, IN_EFFECT), L"Automatic");

    // Stopped elsewhere: the Process ID empties as the Status column follows.
    SERVICE_STATUS status{};
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE handle = OpenServiceW(manager, running.c_str(), SERVICE_STOP);
    ControlService(handle, SERVICE_CONTROL_STOP, &status);
    CloseServiceHandle(handle);
    CloseServiceHandle(manager);
    EXPECT_TRUE(cell_becomes(running, PROCESS_ID, L""))
        << testing::PrintToString(cell(running, PROCESS_ID));
    EXPECT_EQ(cell(running, static_cast<int>(ServiceColumn::status)), L"Stopped");
}

// A service with start triggers: Startup Type and In Effect say so, as
// Windows' console does, once the column is shown.
TEST_F(ManagerColumnsTest, StartupTypeSaysTriggerStartForAServiceWithTriggers) {
    TriggeredService triggered;
    open_editor();
    search_and_wait(TriggeredService::NAME);
    ASSERT_TRUE(row_of_key(TriggeredService::NAME));
    menu_command(IDM_VIEW_COLUMN_STARTUP_TYPE);
    EXPECT_TRUE(cell_becomes(TriggeredService::NAME, STARTUP_TYPE, L"Manual (Trigger Start)"))
        << testing::PrintToString(cell(TriggeredService::NAME, STARTUP_TYPE));
    menu_command(IDM_VIEW_COLUMN_IN_EFFECT);
    EXPECT_TRUE(cell_becomes(TriggeredService::NAME, IN_EFFECT, L"Manual (Trigger Start)"))
        << testing::PrintToString(cell(TriggeredService::NAME, IN_EFFECT));
}

} // namespace
