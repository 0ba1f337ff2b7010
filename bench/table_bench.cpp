// Fills and sorts the real window's service table with 10,000 synthetic rows,
// through the same calls a search result and a heading click use, and prints
// the median times. Run under Wine on a (virtual) display; not a test.
#include "support/dialog_driver.h"
#include "window/main_window.h"
#include "support/test_computer.h"

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr size_t ROW_COUNT = 10000;
constexpr int RUNS = 7;

class Lcg {
  public:
    std::uint32_t next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state_ >> 33);
    }

  private:
    std::uint64_t state_ = 20240131;
};

std::wstring word(Lcg& random) {
    static const wchar_t* const words[] = {L"Windows", L"update", L"Print",  L"spooler", L"Network",
                                           L"agent",   L"Remote", L"helper", L"_Legacy", L"@vendor",
                                           L"2nd",     L"Ärger",  L"driver", L"Audio",   L"bus"};
    return words[random.next() % (sizeof(words) / sizeof(words[0]))];
}

std::vector<ServiceMatch> synthetic_services() {
    Lcg random;
    std::vector<ServiceMatch> services;
    services.reserve(ROW_COUNT);
    for (size_t index = 0; index < ROW_COUNT; ++index) {
        ServiceMatch match;
        match.key = word(random) + L"Svc" + std::to_wstring(random.next() % 100000);
        match.display = word(random) + L" " + word(random) + L" " + word(random);
        if (random.next() % 10 != 0)
            match.start = WholeNumber::from_unsigned(random.next() % 6);
        match.image = L"C:\\Windows\\System32\\" + word(random) + L".exe -k " + word(random);
        services.push_back(std::move(match));
    }
    return services;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Action> double milliseconds_of(HWND table, Action action) {
    auto start = std::chrono::steady_clock::now();
    action();
    UpdateWindow(table); // the visible rows are drawn too
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

int main() {
    INITCOMMONCONTROLSEX common{sizeof(common), ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&common);
    EditorHooks hooks;
    hooks.shell_runas = [](const std::wstring&) { return INT_PTR{0}; };
    hooks.open_url = [](const std::wstring&) {};
    RegistryServiceEditor editor(
        GetModuleHandleW(nullptr), hooks,
        std::make_shared<TestComputer>(TestComputerSetup{
            .scan = [](const std::wstring&) { return std::vector<ServiceMatch>{}; }}));
    editor.show(SW_SHOWNORMAL);
    pump_messages_for(200ms);
    HWND table = editor.controls().tree;

    std::vector<ServiceMatch> services = synthetic_services();
    std::vector<double> fills, text_sorts, number_sorts, reversals;
    for (int run = 0; run < RUNS; ++run) {
        fills.push_back(milliseconds_of(table, [&] { editor.populate_results(services); }));
        text_sorts.push_back(milliseconds_of(
            table, [&] { editor.table_view().click_heading(ServiceColumn::display); }));
        reversals.push_back(milliseconds_of(
            table, [&] { editor.table_view().click_heading(ServiceColumn::display); }));
        number_sorts.push_back(milliseconds_of(
            table, [&] { editor.table_view().click_heading(ServiceColumn::start); }));
        pump_messages_for(50ms);
    }
    // A refill while a sort is remembered sorts again as part of the fill.
    std::vector<double> sorted_fills;
    for (int run = 0; run < RUNS; ++run)
        sorted_fills.push_back(milliseconds_of(table, [&] { editor.populate_results(services); }));

    // Drawing the visible rows alone, for comparison.
    std::vector<double> repaints;
    for (int run = 0; run < RUNS; ++run)
        repaints.push_back(milliseconds_of(table, [&] { InvalidateRect(table, nullptr, TRUE); }));

    // The pure parts of a sort, without the window: keys, then the order.
    std::vector<double> key_times, order_times;
    for (int run = 0; run < RUNS; ++run) {
        std::vector<SortKey> keys;
        std::vector<std::uint64_t> ids;
        auto start = std::chrono::steady_clock::now();
        for (const TableRow& row : editor.tree().rows()) {
            keys.push_back(get_sort_key(ServiceColumn::display, row.cells[1]));
            ids.push_back(row.id);
        }
        auto keyed = std::chrono::steady_clock::now();
        auto order = sorted_row_order(keys, ids, false);
        auto ordered = std::chrono::steady_clock::now();
        key_times.push_back(std::chrono::duration<double, std::milli>(keyed - start).count());
        order_times.push_back(std::chrono::duration<double, std::milli>(ordered - keyed).count());
    }

    std::printf("Rows: %zu, runs: %d (median times, ms)\n", services.size(), RUNS);
    std::printf("fill (populate_results, no sort remembered): %8.2f\n", median(fills));
    std::printf("sort by Display Name (text keys):             %8.2f\n", median(text_sorts));
    std::printf("sort reversed (second click):                 %8.2f\n", median(reversals));
    std::printf("sort by Current Start (number keys):          %8.2f\n", median(number_sorts));
    std::printf("fill with the remembered sort re-applied:     %8.2f\n", median(sorted_fills));
    std::printf("  of which: drawing the visible rows:       %8.2f\n", median(repaints));
    std::printf("  of which: sort keys of Display Name:      %8.2f\n", median(key_times));
    std::printf("  of which: ordering the keys:              %8.2f\n", median(order_times));
    std::printf("table rows shown: %d\n", ListView_GetItemCount(table));
    return 0;
}
