// Times a whole search in the real window over 5,000 synthetic services (from
// Return in the search entry to the refilled, drawn table) against the scan
// alone, one heading-click sort of that table, and the private memory the
// listed rows cost. Run under Wine on a (virtual) display; not a test.
// Usage: search_bench [rounds]   (default 7)
#include "bench_support.h"

#include "support/dialog_driver.h"
#include "window/main_window.h"
#include "support/test_computer.h"

#include <commctrl.h>
#include "support/process_memory.h"

#include <psapi.h>

#include <cstdlib>

namespace {

constexpr int SERVICE_COUNT = 5000;

int log_length(const RegistryServiceEditor& editor) {
    return GetWindowTextLengthW(editor.controls().log_text);
}

// Presses Return in the search entry the way the keyboard does.
void press_return(HWND entry) {
    SendMessageW(entry, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    SendMessageW(entry, WM_CHAR, L'\r', 0x001C0001);
    SendMessageW(entry, WM_KEYUP, VK_RETURN, 0xC01C0001);
}

// From Return to the table refilled with `rows` rows and drawn.
double timed_search(RegistryServiceEditor& editor, int rows) {
    const MainWindowControls& controls = editor.controls();
    SetWindowTextW(controls.search_entry, L"");
    int log_before = log_length(editor);
    double elapsed = time_ms([&] {
        press_return(controls.search_entry);
        bool done = pump_messages_until(
            [&] {
                return IsWindowEnabled(controls.search_button) && log_length(editor) > log_before &&
                       ListView_GetItemCount(controls.tree) == rows;
            },
            120s);
        if (!done) {
            std::fprintf(stderr, "the search did not end with %d rows\n", rows);
            std::exit(1);
        }
        UpdateWindow(controls.tree);
    });
    return elapsed;
}

// One click on a heading, up to the redrawn table and the "Sorted by" line.
double timed_heading_click(RegistryServiceEditor& editor, int column) {
    HWND header = ListView_GetHeader(editor.controls().tree);
    RECT box{};
    Header_GetItemRect(header, column, &box);
    LPARAM point = MAKELPARAM((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    int log_before = log_length(editor);
    return time_ms([&] {
        SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, point);
        SendMessageW(header, WM_LBUTTONUP, 0, point);
        pump_messages_until([&] { return log_length(editor) > log_before; }, 10s);
        UpdateWindow(editor.controls().tree);
    });
}

} // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    std::printf("search benchmark: %d synthetic services, %d rounds, medians\n", SERVICE_COUNT,
                rounds);
    std::printf("adding services... %.0f ms\n", time_ms([] { add_bench_services(SERVICE_COUNT); }));
    const int all_rows = static_cast<int>(scan_services(L"").size());

    INITCOMMONCONTROLSEX common{sizeof(common), ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&common);
    EditorHooks hooks = EditorHooks::system();
    hooks.startup_prompt_delay = std::chrono::hours(24);
    double memory_empty = 0;
    double memory_listed = 0;
    std::vector<double> searches, scans, sorts;
    {
        RegistryServiceEditor editor(GetModuleHandleW(nullptr), hooks,
                                     std::make_shared<TestComputer>(TestComputerSetup{}));
        editor.show(SW_SHOWNORMAL);
        pump_messages_for(300ms);
        memory_empty = private_megabytes();

        for (int round = 0; round < rounds; ++round) {
            searches.push_back(timed_search(editor, all_rows));
            scans.push_back(time_ms([] { scan_services(L""); }));
            // Display Name: a new column sorts ascending, then each click reverses.
            sorts.push_back(timed_heading_click(editor, 1));
            pump_messages_for(50ms);
        }
        memory_listed = private_megabytes();
    }
    remove_bench_services(SERVICE_COUNT);

    double search = median(searches);
    double scan = median(scans);
    double table_work = search - scan;
    double memory_delta = memory_listed - memory_empty;
    std::printf("rows listed: %d\n", all_rows);
    std::printf("  Return to refilled table  median %8.1f ms\n", search);
    std::printf("  scan alone                median %8.1f ms\n", scan);
    std::printf("  table work (difference)   median %8.1f ms   (target < scan: %s)\n", table_work,
                table_work < scan ? "met" : "MISSED");
    std::printf("  heading-click sort        median %8.1f ms\n", median(sorts));
    std::printf("  private bytes: empty window %.1f MB, %d rows listed %.1f MB\n", memory_empty,
                all_rows, memory_listed);
    std::printf("  memory delta              %8.1f MB   (target < 40 MB: %s)\n", memory_delta,
                memory_delta < 40.0 ? "met" : "MISSED");
    return 0;
}
