// Searching (real scan of the prefix's services key, or a scan the test
// controls), filling the table, sorting it by heading clicks.
#include "support/editor_fixture.h"

#include "registry_data/errors.h"
#include "support/dialog_driver.h"
#include "ui/ui_support.h"

#include <commctrl.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace {

ServiceMatch service(std::wstring key, std::wstring display, std::optional<std::uint64_t> start,
                     std::wstring image = L"") {
    ServiceMatch match;
    match.key = std::move(key);
    match.display = std::move(display);
    if (start)
        match.start = WholeNumber::from_unsigned(*start);
    match.image = std::move(image);
    return match;
}

// Keys and display names chosen so that every sort rule shows: letter case,
// empty text, digits before "@" before "_" before letters, ties, "Not found".
std::vector<ServiceMatch> sample_services() {
    return {
        service(L"alpha", L"Zeta Display", 4, L"C:\\alpha.exe"),
        service(L"Bravo", L"alpha display", 2, L"C:\\bravo.exe"),
        service(L"charlie", L"", std::nullopt),
        service(L"delta", L"Alpha Display", 0, L"C:\\delta.sys"),
        service(L"echo", L"@at name", 3, L"C:\\echo.exe"),
        service(L"foxtrot", L"1 digit", 2, L"C:\\foxtrot.exe"),
        service(L"golf", L"_under", 7, L"C:\\golf.exe"),
    };
}

ServiceScan fixed_scan(std::vector<ServiceMatch> matches) {
    return [matches](const std::wstring&) { return matches; };
}

std::vector<std::wstring> keys(const std::vector<ServiceMatch>& matches) {
    std::vector<std::wstring> result;
    for (const auto& match : matches)
        result.push_back(match.key);
    return result;
}

std::optional<std::wstring> text_value(const std::wstring& subkey, const wchar_t* name) {
    wchar_t buffer[1024] = {};
    DWORD size = sizeof(buffer);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, subkey.c_str(), name,
                     RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND | RRF_SUBKEY_WOW6464KEY,
                     nullptr, buffer, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(buffer);
}

size_t count_entries_starting(const std::vector<std::wstring>& entries, const std::wstring& start) {
    size_t count = 0;
    for (const auto& entry : entries)
        if (entry.rfind(start, 0) == 0)
            ++count;
    return count;
}

// An event a scan waits on; set at the latest when the test ends, so no
// worker stays blocked.
struct Gate {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~Gate() {
        SetEvent(event);
        CloseHandle(event);
    }
    void open() { SetEvent(event); }
    void wait() { WaitForSingleObject(event, 30000); }
};

// A scan that answers each query with its own result; the scan for
// `blocked_query` waits for the gate. Workers may start in any order, so the
// query, not the order of the calls, decides.
struct ScriptedScan {
    std::map<std::wstring, std::vector<ServiceMatch>> results;
    std::wstring blocked_query;
    Gate gate;
    std::atomic<size_t> finished{0};
    std::mutex mutex;
    std::vector<std::wstring> queries;
};

ServiceScan scripted(std::shared_ptr<ScriptedScan> script) {
    return [script](const std::wstring& query) {
        {
            std::lock_guard<std::mutex> lock(script->mutex);
            script->queries.push_back(query);
        }
        if (query == script->blocked_query)
            script->gate.wait();
        auto found = script->results.find(query);
        ++script->finished;
        return found == script->results.end() ? std::vector<ServiceMatch>{} : found->second;
    };
}

} // namespace

TEST_F(EditorTest, SpoolFindsThePrintSpoolerWithItsStartType) {
    open_editor();
    size_t before = log_line_count();
    type_query_and_press_return(L"spool");
    EXPECT_FALSE(IsWindowEnabled(controls().search_button)); // while the worker runs
    wait_for_search_end(before);

    auto rows = table_rows();
    std::optional<int> spooler = row_of_key(L"Spooler");
    ASSERT_TRUE(spooler.has_value());
    const auto& row = rows[static_cast<size_t>(*spooler)];
    EXPECT_EQ(row[1], L"Print Spooler");
    EXPECT_EQ(row[2], expected_start_text(service_start(L"Spooler")));
    EXPECT_EQ(row[3], text_value(L"SYSTEM\\CurrentControlSet\\Services\\Spooler", L"ImagePath"));
    auto entries = log_entries_without_time();
    ASSERT_EQ(entries.size(), before + 2);
    EXPECT_EQ(entries[before], L"Searching services registry...");
    EXPECT_EQ(entries[before + 1],
              L"Found " + std::to_wstring(rows.size()) + L" matching service entries.");
    EXPECT_TRUE(IsWindowEnabled(controls().search_button));
}

TEST_F(EditorTest, EmptyQueryListsEveryServiceInRegistryOrder) {
    open_editor();
    search_and_wait(L"");
    std::vector<std::wstring> expected = service_key_names();
    ASSERT_GT(expected.size(), 10u);
    EXPECT_EQ(column_texts(0), expected);
    EXPECT_EQ(log_entries_without_time().back(),
              L"Found " + std::to_wstring(expected.size()) + L" matching service entries.");
    for (const auto& row : table_rows())
        EXPECT_EQ(row[2], expected_start_text(service_start(row[0]))) << row[0];
}

TEST_F(EditorTest, BlanksOnlyQueryListsEverythingAndKeepsTheBlanks) {
    open_editor();
    const std::wstring blanks = L"  \t\u00A0 ";
    search_and_wait(blanks);
    EXPECT_EQ(column_texts(0), service_key_names());
    EXPECT_EQ(editor().search_var(), blanks);
}

TEST_F(EditorTest, ShowAllServicesClearsTheQuery) {
    open_editor();
    search_and_wait(L"spool");
    SetWindowTextW(controls().search_entry, L"spool");
    size_t before = log_line_count();
    press(controls().show_all_button);
    wait_for_search_end(before);
    EXPECT_EQ(editor().search_var(), L"");
    EXPECT_EQ(column_texts(0), service_key_names());
}

TEST_F(EditorTest, QueryWithoutMatchEmptiesTheTable) {
    open_editor();
    search_and_wait(L"spool");
    ASSERT_FALSE(table_rows().empty());
    SetWindowTextW(controls().search_entry, L"no-such-service-anywhere-zz");
    size_t before = log_line_count();
    press(controls().search_button);
    wait_for_search_end(before);
    EXPECT_TRUE(table_rows().empty());
    EXPECT_EQ(log_entries_without_time().back(), L"Found 0 matching service entries.");
}

TEST_F(EditorTest, ScanReceivesTheTrimmedLowerCaseQuery) {
    auto script = std::make_shared<ScriptedScan>();
    script->results = {{L"spool \u00E4", sample_services()}};
    open_editor({.scan = scripted(script)});
    search_and_wait(L" \u00A0SpOoL Ä\t");
    ASSERT_EQ(script->queries.size(), 1u);
    EXPECT_EQ(script->queries[0], L"spool ä");
    EXPECT_EQ(column_texts(0), keys(sample_services()));
    EXPECT_EQ(column_texts(2), (std::vector<std::wstring>{L"4 - Disabled", L"2 - Automatic",
                                                          L"Not found", L"0 - Boot", L"3 - Manual",
                                                          L"2 - Automatic", L"7 - Unknown"}));
}

TEST_F(EditorTest, HeadingClicksSortAscendingThenExactlyReversed) {
    open_editor({.scan = fixed_scan(sample_services())});
    search_and_wait(L"");

    click_heading(2);
    std::vector<std::wstring> ascending = {L"delta", L"Bravo", L"foxtrot", L"echo",
                                           L"alpha", L"golf",  L"charlie"};
    EXPECT_EQ(column_texts(0), ascending);
    EXPECT_EQ(heading_texts(),
              (std::vector<std::wstring>{L"Registry Key", L"Display Name", L"Current Start \u25B2",
                                         L"ImagePath", L"Status"}));
    EXPECT_EQ(log_entries_without_time().back(), L"Sorted by Current Start ascending.");

    click_heading(2);
    std::vector<std::wstring> descending(ascending.rbegin(), ascending.rend());
    EXPECT_EQ(column_texts(0), descending);
    EXPECT_EQ(heading_texts()[2], L"Current Start \u25BC");
    EXPECT_EQ(log_entries_without_time().back(), L"Sorted by Current Start descending.");
    EXPECT_EQ(editor().workspace().sort().column(), ServiceColumn::start);
    EXPECT_TRUE(editor().workspace().sort().descending());

    click_heading(1); // another column starts ascending; the old arrow goes
    EXPECT_EQ(column_texts(0), (std::vector<std::wstring>{L"charlie", L"foxtrot", L"echo", L"golf",
                                                          L"Bravo", L"delta", L"alpha"}));
    EXPECT_EQ(heading_texts(),
              (std::vector<std::wstring>{L"Registry Key", L"Display Name \u25B2", L"Current Start",
                                         L"ImagePath", L"Status"}));
    EXPECT_EQ(log_entries_without_time().back(), L"Sorted by Display Name ascending.");
    // Cells travel with their rows.
    for (const auto& row : table_rows())
        for (const auto& match : sample_services())
            if (match.key == row[0])
                EXPECT_EQ(row[3], match.image);
}

TEST_F(EditorTest, SortingAnEmptyTableStillRedrawsAndLogs) {
    open_editor();
    click_heading(3);
    EXPECT_TRUE(table_rows().empty());
    EXPECT_EQ(heading_texts()[3], L"ImagePath \u25B2");
    EXPECT_EQ(log_entries_without_time().back(), L"Sorted by ImagePath ascending.");
}

TEST_F(EditorTest, NewSearchKeepsTheRememberedSort) {
    open_editor({.scan = fixed_scan(sample_services())});
    search_and_wait(L"");
    click_heading(0);
    click_heading(0);
    size_t before = log_line_count();
    search_and_wait(L"anything");
    auto entries = log_entries_without_time();
    ASSERT_EQ(entries.size(), before + 3);
    EXPECT_EQ(entries[before + 1], L"Found 7 matching service entries.");
    EXPECT_EQ(entries[before + 2], L"Sorted by Registry Key descending.");
    EXPECT_EQ(column_texts(0), (std::vector<std::wstring>{L"golf", L"foxtrot", L"echo", L"delta",
                                                          L"charlie", L"Bravo", L"alpha"}));
    EXPECT_EQ(heading_texts()[0], L"Registry Key \u25BC");
}

TEST_F(EditorTest, SortingKeepsTheSelectionAndDoesNotReadAgain) {
    open_editor({.scan = fixed_scan(sample_services())});
    search_and_wait(L"");
    HWND list = controls().tree;
    size_t before = log_line_count();
    for (const wchar_t* key : {L"Bravo", L"echo"})
        ListView_SetItemState(list, *row_of_key(key), LVIS_SELECTED, LVIS_SELECTED);
    ListView_SetItemState(list, *row_of_key(L"echo"), LVIS_FOCUSED, LVIS_FOCUSED);
    pump_messages_for(100ms);
    // Several notifications, one handler run: one read of the topmost row.
    auto entries = log_entries_without_time();
    ASSERT_EQ(entries.size(), before + 1);
    EXPECT_EQ(entries.back().rfind(L"Read failed: ", 0), 0u) << entries.back();
    EXPECT_EQ(editor().path_var(),
              L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Bravo");

    click_heading(2);
    pump_messages_for(100ms);
    entries = log_entries_without_time();
    ASSERT_EQ(entries.size(), before + 2);
    EXPECT_EQ(entries.back(), L"Sorted by Current Start ascending.");
    auto selected = selected_keys();
    EXPECT_EQ(std::set<std::wstring>(selected.begin(), selected.end()),
              (std::set<std::wstring>{L"Bravo", L"echo"}));
    int focused = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
    ASSERT_GE(focused, 0);
    EXPECT_EQ(table_rows()[static_cast<size_t>(focused)][0], L"echo");
    EXPECT_EQ(editor().path_var(),
              L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Bravo");
}

TEST_F(EditorTest, FailedScanKeepsTheRowsAndReportsIt) {
    auto calls = std::make_shared<std::atomic<int>>(0);
    open_editor({.scan = [calls](const std::wstring&) -> std::vector<ServiceMatch> {
        if ((*calls)++ == 0)
            return sample_services();
        throw AppError(L"Access is denied. (test)");
    }});
    search_and_wait(L"");
    auto rows_before = table_rows();
    DialogAnswerer answer(L"Search failed", L"OK");
    size_t before = log_line_count();
    type_query_and_press_return(L"again");
    wait_for_search_end(before);
    SeenDialog seen = answer.result();
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.text, L"Access is denied. (test)");
    EXPECT_EQ(seen.owner, editor().window());
    EXPECT_TRUE(seen.owner_was_disabled); // modal to the main window
    EXPECT_EQ(log_entries_without_time().back(), L"Search failed: Access is denied. (test)");
    EXPECT_TRUE(IsWindowEnabled(controls().search_button));
    EXPECT_EQ(table_rows(), rows_before);
}

TEST_F(EditorTest, LateResultOfAnOlderSearchIsDiscarded) {
    auto script = std::make_shared<ScriptedScan>();
    script->results = {{L"one", {service(L"first", L"First", 1)}},
                       {L"two", {service(L"second", L"Second", 2)}}};
    script->blocked_query = L"one";
    open_editor({.scan = scripted(script)});
    size_t before = log_line_count();
    type_query_and_press_return(L"one");
    type_query_and_press_return(L"two");
    wait_for_search_end(before);
    EXPECT_EQ(column_texts(0), std::vector<std::wstring>{L"second"});

    script->gate.open();
    ASSERT_TRUE(pump_messages_until([&] { return script->finished == 2; }, 10s));
    pump_messages_for(300ms);
    EXPECT_EQ(column_texts(0), std::vector<std::wstring>{L"second"});
    EXPECT_EQ(count_entries_starting(log_entries_without_time(), L"Found "), 1u);
    EXPECT_TRUE(IsWindowEnabled(controls().search_button));
}

TEST_F(EditorTest, OlderResultArrivingFirstWaitsForTheNewest) {
    auto script = std::make_shared<ScriptedScan>();
    script->results = {{L"one", {service(L"first", L"First", 1)}},
                       {L"two", {service(L"second", L"Second", 2)}}};
    script->blocked_query = L"two";
    open_editor({.scan = scripted(script)});
    type_query_and_press_return(L"one");
    type_query_and_press_return(L"two");
    ASSERT_TRUE(pump_messages_until([&] { return script->finished == 1; }, 10s));
    pump_messages_for(300ms);
    EXPECT_TRUE(table_rows().empty());
    EXPECT_FALSE(IsWindowEnabled(controls().search_button));
    EXPECT_EQ(count_entries_starting(log_entries_without_time(), L"Found "), 0u);

    script->gate.open();
    wait_for_search_end(0);
    EXPECT_EQ(column_texts(0), std::vector<std::wstring>{L"second"});
    EXPECT_EQ(count_entries_starting(log_entries_without_time(), L"Found "), 1u);
}

TEST_F(EditorTest, TypingInTheTableSelectsTheNextMatchingKey) {
    open_editor({.scan = fixed_scan(sample_services())});
    search_and_wait(L"");
    HWND list = controls().tree;
    SetFocus(list);
    size_t before = log_line_count();
    SendMessageW(list, WM_CHAR, L'E', 0x00120001);
    pump_messages_for(100ms);
    EXPECT_EQ(selected_keys(), std::vector<std::wstring>{L"echo"});
    EXPECT_EQ(editor().path_var(),
              L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\echo");
    EXPECT_EQ(log_line_count(), before + 1);
}
