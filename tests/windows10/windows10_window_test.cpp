// The window on Windows 10's own services key: every service listed as
// stored, the search over references, descriptions and paths, Properties of
// a service with triggers, failure actions and a security subkey, a batch
// backed up whole and undone to the byte, and start-type files saved,
// compared and put back, with the History naming the batch.
#include "support/editor_fixture.h"

#include "core/start_type_file.h"
#include "support/dialog_driver.h"
#include "support/windows_texts.h"
#include "window/commands.h"
#include "window/control_ids.h"
#include "window/start_type_windows.h"
#include "windows10/windows10_keys.h"

#include <commctrl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <thread>

namespace {

// Services of the fixture with a TriggerInfo and a Security subkey and
// failure actions, which the Service Control Manager under Wine does not
// know (their keys came by reg import), so each write goes to the registry.
const std::vector<std::wstring> BATCH = {L"W32Time", L"fhsvc", L"PhoneSvc", L"dmwappushservice"};

std::vector<std::vector<std::wstring>> list_rows(HWND list) {
    std::vector<std::vector<std::wstring>> rows;
    const int columns = Header_GetItemCount(ListView_GetHeader(list));
    for (int row = 0; row < ListView_GetItemCount(list); ++row) {
        std::vector<std::wstring> cells;
        for (int column = 0; column < columns; ++column) {
            wchar_t text[1024] = {};
            ListView_GetItemText(list, row, column, text, static_cast<int>(std::size(text)));
            cells.push_back(text);
        }
        rows.push_back(cells);
    }
    return rows;
}

class Windows10WindowTest : public EditorTest {
  protected:
    void select_rows(const std::vector<std::wstring>& names) {
        HWND list = controls().tree;
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
        for (const std::wstring& name : names) {
            std::optional<int> row = row_of_key(name);
            ASSERT_TRUE(row.has_value()) << testing::PrintToString(name);
            ListView_SetItemState(list, *row, LVIS_SELECTED | LVIS_FOCUSED,
                                  LVIS_SELECTED | LVIS_FOCUSED);
        }
        pump_messages_for(50ms);
    }
    StartTypeWindowHooks hooks() {
        StartTypeWindowHooks hooks;
        hooks.computer = &editor().workspace().computer();
        hooks.folder = profile_.backup_folder();
        hooks.run_plan = [this](const ChangePlan& plan) { return editor().run_change(plan); };
        return hooks;
    }

    TemporaryProfile profile_{UntouchedStartTypes::already_saved};
};

} // namespace

TEST_F(Windows10WindowTest, EveryServiceIsListedAsStoredAndFoundByWhatIsStored) {
    const std::vector<std::wstring> services = fixture_services();
    ASSERT_EQ(services.size(), 148u);
    open_editor();
    search_and_wait(L"");
    const auto rows = table_rows();
    EXPECT_EQ(rows.size(), service_key_names().size());
    for (const std::wstring& service : services) {
        std::optional<int> row = row_of_key(service);
        ASSERT_TRUE(row.has_value()) << testing::PrintToString(service);
        const auto& cells = rows[static_cast<size_t>(*row)];
        // The table shows a display name as stored: for Windows' own services
        // that is a reference into a DLL's string table.
        EXPECT_EQ(cells[1], stored_text(service, L"DisplayName").value_or(L"")) << cells[0];
        EXPECT_EQ(cells[2], expected_start_text(service_start(service))) << cells[0];
        EXPECT_EQ(cells[3], stored_text(service, L"ImagePath").value_or(L"")) << cells[0];
    }
    EXPECT_EQ(rows[static_cast<size_t>(*row_of_key(L"Spooler"))][1],
              L"@%systemroot%\\system32\\spoolsv.exe,-1");

    struct Case {
        std::wstring query;
        std::set<std::wstring> found;
    };
    // The description's reference alone; a path with its -k group; a
    // display name's reference without its file.
    const std::vector<Case> cases = {
        {L"spoolsv.exe,-2", {L"Spooler"}},
        {L"@regsvc.dll", {L"RemoteRegistry"}},
        {L"svchost.exe -k localservicenonetwork", {}},
    };
    for (const Case& search : cases) {
        std::set<std::wstring> expected = search.found;
        if (search.query.starts_with(L"svchost")) {
            for (const std::wstring& service : service_key_names()) {
                std::wstring image = stored_text(service, L"ImagePath").value_or(L"");
                std::transform(image.begin(), image.end(), image.begin(), ::towlower);
                if (image.find(search.query) != std::wstring::npos)
                    expected.insert(service);
            }
            ASSERT_GE(expected.size(), 3u) << "the fixture holds such paths";
        }
        search_and_wait(search.query);
        const std::vector<std::wstring> keys = column_texts(0);
        EXPECT_EQ(std::set<std::wstring>(keys.begin(), keys.end()), expected)
            << testing::PrintToString(search.query);
    }
}

TEST_F(Windows10WindowTest, PropertiesOfAServiceWithTriggersFailureActionsAndSecurity) {
    open_editor();
    search_and_wait(L"RemoteRegistry");
    select_rows({L"RemoteRegistry"});
    SetFocus(controls().tree);
    auto rows = std::async(std::launch::async, [] {
        std::vector<std::vector<std::wstring>> seen;
        for (int tries = 0; tries < 1500 && seen.empty(); ++tries) {
            std::this_thread::sleep_for(20ms);
            HWND window = nullptr;
            EnumWindows(
                [](HWND candidate, LPARAM data) -> BOOL {
                    DWORD process = 0;
                    GetWindowThreadProcessId(candidate, &process);
                    wchar_t title[512] = {};
                    GetWindowTextW(candidate, title, static_cast<int>(std::size(title)));
                    if (process == GetCurrentProcessId() &&
                        std::wstring(title).ends_with(L" Properties") &&
                        IsWindowVisible(candidate)) {
                        *reinterpret_cast<HWND*>(data) = candidate;
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&window));
            if (!window)
                continue;
            std::this_thread::sleep_for(200ms);
            // Every fact is on the Details page, in the list after its label.
            HWND list = nullptr;
            for (HWND child = GetWindow(window, GW_CHILD); child && !list;
                 child = GetWindow(child, GW_HWNDNEXT))
                if (window_text(child) == L"All &facts:")
                    list = GetWindow(child, GW_HWNDNEXT);
            seen = list_rows(list);
            PostMessageW(window, WM_CLOSE, 0, 0);
        }
        return seen;
    });
    press_key(controls().tree, VK_RETURN, {.alt = true}, 100ms);
    ASSERT_TRUE(
        pump_messages_until([&] { return rows.wait_for(0ms) == std::future_status::ready; }, 60s));
    std::map<std::wstring, std::wstring> facts;
    for (const auto& row : rows.get())
        if (row.size() >= 2)
            facts[row[0]] = row[1];
    ASSERT_FALSE(facts.empty()) << "Alt+Enter showed no Properties";
    EXPECT_EQ(facts[L"Service name"], L"RemoteRegistry");
    EXPECT_EQ(facts[L"Path to executable"], L"%SystemRoot%\\system32\\svchost.exe -k localService");
    EXPECT_EQ(facts[L"Log on as"], L"NT AUTHORITY\\LocalService");
    EXPECT_EQ(facts[L"Depends on"], L"RPCSS");
    EXPECT_EQ(facts[L"Required privileges"], L"SeCreateGlobalPrivilege, SeImpersonatePrivilege");
    // FailureActions: reset after 86,400 s, then restart after 60 s twice, nothing after.
    EXPECT_EQ(facts[L"First failure"], L"Restart the Service after 60 seconds");
    EXPECT_EQ(facts[L"Second failure"], L"Restart the Service after 60 seconds");
    EXPECT_EQ(facts[L"Subsequent failures"], L"Take No Action");
    EXPECT_EQ(facts[L"Reset fail count after"], L"86400 seconds (1 day)");
    EXPECT_EQ(facts[L"Startup type"].rfind(L"Disabled", 0), 0u) << facts[L"Startup type"];
    // Its one trigger, from its TriggerInfo subkey: the winreg named pipe.
    EXPECT_EQ(facts[L"Trigger 1"], L"Start: Network endpoint");
    EXPECT_EQ(facts[L"Trigger 1 subtype"].rfind(L"NAMED_PIPE_EVENT_GUID", 0), 0u)
        << facts[L"Trigger 1 subtype"];
    EXPECT_NE(facts[L"Trigger 1 data 1"].find(L"winreg"), std::wstring::npos)
        << facts[L"Trigger 1 data 1"];
    EXPECT_FALSE(facts.contains(L"Trigger 2"));
}

TEST_F(Windows10WindowTest, ABatchBacksUpWholeKeysAndUndoPutsBackEveryByte) {
    std::map<std::wstring, KeyTree> before;
    for (const std::wstring& service : BATCH)
        before[service] = read_key_tree(SERVICES_SUBKEY + L"\\" + service);
    open_editor();
    search_and_wait(L"");
    select_rows(BATCH);
    auto seen =
        run_answering([&] { editor().set_start_type_of_rows(WholeNumber::from_unsigned(4)); },
                      {{L"Confirm registry write", L"Yes"}, {L"Start types changed", L"OK"}});
    ASSERT_TRUE(seen[0].found);
    ASSERT_TRUE(seen[1].found) << seen[0].text;
    EXPECT_EQ(seen[1].text, L"4 of 4 changed.");

    const std::vector<std::wstring> files = profile_.backup_files();
    ASSERT_EQ(files.size(), BATCH.size());
    for (const std::wstring& service : BATCH) {
        EXPECT_EQ(stored_dword(service, L"Start"), 4u) << service;
        // Each backup holds its whole key: the subkeys Windows keeps there too.
        auto file = std::find_if(files.begin(), files.end(), [&](const std::wstring& name) {
            return name.find(L"_Services_" + service + L"_") != std::wstring::npos;
        });
        ASSERT_NE(file, files.end()) << service;
        const std::wstring text = file_text_utf16(*file);
        std::set<std::wstring> subkeys;
        for (const auto& entry : before[service])
            subkeys.insert(entry.first.substr(0, entry.first.rfind(L'\\')));
        ASSERT_GE(subkeys.size(), 3u) << service; // the key, TriggerInfo\0 and Security at least
        for (const std::wstring& subkey : subkeys) {
            EXPECT_NE(text.find(L"[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\" +
                                service + subkey + L"]"),
                      std::wstring::npos)
                << service << subkey;
        }
    }

    // The History shows the batch as one change, its services below.
    {
        HistoryWindow history(editor().window(), hooks());
        const auto lines = list_rows(history.files_list());
        ASSERT_FALSE(lines.empty());
        history.select_rows({0});
        std::vector<std::wstring> listed;
        for (const auto& row : list_rows(history.differences_list()))
            listed.push_back(row[0]);
        std::sort(listed.begin(), listed.end());
        std::vector<std::wstring> expected = BATCH;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listed, expected) << testing::PrintToString(lines[0]);
    }

    seen = run_answering([&] { menu_command(IDM_BACKUPS_UNDO); }, {{L"Confirm undo", L"Yes"}});
    ASSERT_TRUE(seen[0].found);
    for (const std::wstring& service : BATCH)
        EXPECT_EQ(read_key_tree(SERVICES_SUBKEY + L"\\" + service), before[service]) << service;
}

TEST_F(Windows10WindowTest, StartTypesSavedComparedAndPutBack) {
    auto seen = run_answering(
        [&] {
            open_editor();
            menu_command(IDM_BACKUPS_SAVE_START_TYPES);
        },
        {{L"Save start types", L"OK"}});
    ASSERT_TRUE(seen[0].found);
    const std::wstring file = seen[0].text.substr(seen[0].text.find(L": ") + 2);
    std::ifstream stream(std::filesystem::path(file), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(stream)), {});
    const std::vector<ServiceStartType> saved = read_start_types_reg(bytes);
    for (const std::wstring& service : fixture_services())
        EXPECT_TRUE(std::any_of(saved.begin(), saved.end(), [&](const ServiceStartType& entry) {
            return entry.service == service && entry.start == service_start(service);
        })) << service;

    // Another hand changes three start types; the comparison finds exactly those.
    const std::map<std::wstring, DWORD> changed = {
        {L"Spooler", 4}, {L"RemoteRegistry", 2}, {L"WSearch", 3}};
    std::map<std::wstring, DWORD> original;
    for (const auto& [service, start] : changed) {
        original[service] = *stored_dword(service, L"Start");
        set_start_value(service, start);
    }
    CompareWindow compare(editor().window(), file, hooks());
    std::set<std::wstring> differing;
    for (const auto& row : list_rows(compare.differences_list()))
        differing.insert(row[0]);
    EXPECT_EQ(differing, (std::set<std::wstring>{L"RemoteRegistry", L"Spooler", L"WSearch"}));
    compare.frame().show(compare.differences_list());
    // Spooler and WSearch have dependents on Windows (Fax, WMPNetworkSvc).
    seen =
        run_answering([&] { compare.put_back_checked(); }, {{L"Service dependents warning", L"Yes"},
                                                            {L"Confirm registry write", L"Yes"},
                                                            {L"Start types changed", L"OK"}});
    ASSERT_TRUE(seen[1].found) << seen[0].text;
    for (const auto& [service, start] : original)
        EXPECT_EQ(stored_dword(service, L"Start"), start) << service;
    EXPECT_TRUE(list_rows(compare.differences_list()).empty());
}

// The table as stored by default; with View → Windows' names, the names
// Windows shows, found by them (stand-ins for three of Windows' DLLs).
TEST_F(Windows10WindowTest, WindowsNamesAreShownAndFoundOnlyWhenChosen) {
    install_windows_text_stand_ins();
    open_editor();
    search_and_wait(L"Print Spooler");
    EXPECT_TRUE(table_rows().empty()) << "the stored text is searched by default";
    search_and_wait(L"spoolsv.exe,-1");
    ASSERT_EQ(column_texts(0), std::vector<std::wstring>{L"Spooler"});
    EXPECT_EQ(table_rows()[0][1], L"@%systemroot%\\system32\\spoolsv.exe,-1");

    menu_command(IDM_VIEW_WINDOWS_NAMES);
    ASSERT_TRUE(editor().workspace().windows_names());
    struct Case {
        std::wstring query;
        std::wstring service;
        std::wstring shown;
    };
    const Case cases[] = {
        {L"Print Spooler", L"Spooler", L"Print Spooler"},
        {L"windows update", L"wuauserv", L"Windows Update"},
        {L"Remote Registry", L"RemoteRegistry", L"Remote Registry"},
    };
    for (const Case& item : cases) {
        search_and_wait(item.query);
        ASSERT_EQ(column_texts(0), std::vector<std::wstring>{item.service}) << item.query;
        EXPECT_EQ(table_rows()[0][1], item.shown);
    }
    // The stored text still finds the service with the choice on.
    search_and_wait(L"@regsvc.dll");
    EXPECT_EQ(column_texts(0), std::vector<std::wstring>{L"RemoteRegistry"});
    EXPECT_EQ(table_rows()[0][1], L"Remote Registry");
}

// View > Show's kind and the Type and Log On As columns on Windows 10's own
// keys, judged against their Type and ObjectName as stored.
TEST_F(Windows10WindowTest, DriversAndServicesAreToldApartByTheirStoredType) {
    open_editor();
    search_and_wait(L"");
    auto listed = [&] {
        const std::vector<std::wstring> keys = column_texts(0);
        return std::set<std::wstring>(keys.begin(), keys.end());
    };
    std::set<std::wstring> drivers, services;
    for (const std::wstring& key : service_key_names()) {
        const std::optional<DWORD> type = stored_dword(key, L"Type");
        if (type && (*type & 0x3))
            drivers.insert(key);
        else if (type && (*type & 0x30))
            services.insert(key);
    }
    ASSERT_GE(services.size(), 100u) << "the fixture's services";
    ASSERT_GE(drivers.size(), 5u) << "Wine's own drivers and the fixture's";
    menu_command(IDM_VIEW_SHOW_DRIVERS);
    EXPECT_EQ(listed(), drivers);
    menu_command(IDM_VIEW_SHOW_SERVICES);
    EXPECT_EQ(listed(), services);

    menu_command(IDM_VIEW_COLUMN_TYPE);
    menu_command(IDM_VIEW_COLUMN_LOG_ON_AS);
    const std::vector<std::wstring> keys = column_texts(0);
    const std::vector<std::wstring> types = column_texts(static_cast<int>(ServiceColumn::type));
    const std::vector<std::wstring> accounts =
        column_texts(static_cast<int>(ServiceColumn::log_on_as));
    auto cell_of = [&](const std::vector<std::wstring>& column, const std::wstring& key) {
        const auto found = std::find(keys.begin(), keys.end(), key);
        return found == keys.end() ? std::wstring(L"(not listed)")
                                   : column[static_cast<size_t>(found - keys.begin())];
    };
    // Spooler's Type is 0x110 as stored, W32Time's 0x20.
    EXPECT_EQ(cell_of(types, L"Spooler"), L"Own process (interactive)");
    EXPECT_EQ(cell_of(accounts, L"Spooler"), L"Local System");
    EXPECT_EQ(cell_of(types, L"W32Time"), L"Share process");
    EXPECT_EQ(cell_of(accounts, L"W32Time"), L"Local Service");
}
