// Times searches in the real window once the snapshot is warm (the first
// search after opening, then repeated ones) over 5,000 synthetic services
// against the floor loop (the fewest registry calls a full scan could make),
// both on freshly started threads as the search worker is. Run under Wine on a
// (virtual) display; not a test. Usage: search_repeat_bench [rounds]   (default 7)
#include "bench_support.h"

#include "system/local_computer.h"
#include "system/service_snapshot.h"
#include "support/dialog_driver.h"
#include "support/process_memory.h"
#include "window/main_window.h"
#include "support/test_computer.h"
#include "support/windows_texts.h"
#include "window/commands.h"

#include <cstring>
#include <commctrl.h>

#include <cstdlib>
#include <thread>

namespace {

constexpr int SERVICE_COUNT = 5000;
constexpr double TARGET_RATIO = 0.25;
// With the services key followed and quiet, a listing is a filter over memory.
constexpr double FOLLOWED_TARGET_RATIO = 0.05;

const wchar_t* const VALUE_NAMES[] = {L"DisplayName", L"Description", L"ImagePath", L"Start"};

// One enumeration, one open, one query per value into a large enough buffer,
// one close per service: the least a full scan can ask of the registry.
void floor_loop() {
    HKEY services = nullptr;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, SERVICES_KEY, 0, KEY_READ, &services);
    DWORD count = 0;
    RegQueryInfoKeyW(services, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr);
    std::vector<BYTE> buffer(4096);
    for (DWORD index = 0; index < count; ++index) {
        wchar_t name[256];
        DWORD name_length = 256;
        if (RegEnumKeyExW(services, index, name, &name_length, nullptr, nullptr, nullptr, nullptr))
            break;
        HKEY service = nullptr;
        if (RegOpenKeyExW(services, name, 0, KEY_READ, &service))
            continue;
        for (const wchar_t* value : VALUE_NAMES) {
            DWORD size = static_cast<DWORD>(buffer.size());
            RegQueryValueExW(service, value, nullptr, nullptr, buffer.data(), &size);
        }
        RegCloseKey(service);
    }
    RegCloseKey(services);
}

// Only the enumeration, names with last-write times: what any rescan that
// notices changes must still ask of the registry.
void enumeration_loop() {
    HKEY services = nullptr;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, SERVICES_KEY, 0, KEY_READ, &services);
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD name_length = 256;
        FILETIME written{};
        if (RegEnumKeyExW(services, index, name, &name_length, nullptr, nullptr, nullptr, &written))
            break;
    }
    RegCloseKey(services);
}

template <typename Work> double time_on_new_thread(Work work) {
    double elapsed = 0;
    std::thread([&] { elapsed = time_ms(work); }).join();
    return elapsed;
}

void press_return(HWND entry) {
    SendMessageW(entry, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    SendMessageW(entry, WM_CHAR, L'\r', 0x001C0001);
    SendMessageW(entry, WM_KEYUP, VK_RETURN, 0xC01C0001);
}

// From Return to the refilled, drawn table.
double timed_search(RegistryServiceEditor& editor, const std::wstring& query, int rows) {
    const MainWindowControls& controls = editor.controls();
    SetWindowTextW(controls.search_entry, query.c_str());
    int log_before = GetWindowTextLengthW(controls.log_text);
    return time_ms([&] {
        press_return(controls.search_entry);
        bool done = pump_messages_until(
            [&] {
                return IsWindowEnabled(controls.search_button) &&
                       GetWindowTextLengthW(controls.log_text) > log_before &&
                       ListView_GetItemCount(controls.tree) == rows;
            },
            120s);
        if (!done) {
            std::fprintf(stderr, "the search did not end with %d rows (%d listed, button %s)\n",
                         rows, static_cast<int>(ListView_GetItemCount(controls.tree)),
                         IsWindowEnabled(controls.search_button) ? "enabled" : "disabled");
            std::vector<wchar_t> log(GetWindowTextLengthW(controls.log_text) + 1);
            GetWindowTextW(controls.log_text, log.data(), static_cast<int>(log.size()));
            const std::wstring text(log.data());
            std::fprintf(stderr, "%ls\n", text.substr(text.size() > 600 ? text.size() - 600 : 0).c_str());
            std::exit(1);
        }
        UpdateWindow(controls.tree);
    });
}

// Half the services' display names and descriptions become references, each
// text its own (a ";v" comment makes it so), as on Windows where every
// service points at its own string: the cache gets no help from repeats.
// The odd ones: the ~1% query's services keep their plain description.
void make_half_the_names_references() {
    install_text_dll(TextDll::regsvc, L"regsvc.dll");
    for (int i = 1; i < SERVICE_COUNT; i += 2) {
        HKEY key = nullptr;
        const std::wstring path = std::wstring(SERVICES_KEY) + L"\\" + bench_service_name(i);
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE, &key))
            continue;
        set_text_value(key, L"DisplayName", L"@regsvc.dll,-1;v" + std::to_wstring(i));
        set_text_value(key, L"Description", L"@regsvc.dll,-2;v" + std::to_wstring(i));
        RegCloseKey(key);
    }
}

void choose_windows_names(RegistryServiceEditor& editor, int rows) {
    const MainWindowControls& controls = editor.controls();
    const int log_before = GetWindowTextLengthW(controls.log_text);
    SendMessageW(editor.window(), WM_COMMAND, MAKEWPARAM(IDM_VIEW_WINDOWS_NAMES, 0), 0);
    pump_messages_until(
        [&] {
            return IsWindowEnabled(controls.search_button) &&
                   GetWindowTextLengthW(controls.log_text) > log_before &&
                   ListView_GetItemCount(controls.tree) == rows;
        },
        120s);
}

void print_ratio(const char* what, double ms, double floor, double target = TARGET_RATIO) {
    double ratio = ms / floor;
    std::printf("  %-44s median %8.1f ms  %5.3fx floor  (target <= %.2f: %s)\n", what, ms, ratio,
                target, ratio <= target ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    // "without-status" as the second argument: searches skip the Status column's
    // enumeration of the Service Control Manager, to see what it costs.
    bool with_status = !(argc > 2 && std::strcmp(argv[2], "without-status") == 0);
    std::printf("repeated search benchmark: %d synthetic services, %d rounds, medians, %s\n",
                SERVICE_COUNT, rounds,
                with_status ? "with Status column" : "without Status column");
    std::printf("adding services... %.0f ms\n", time_ms([] { add_bench_services(SERVICE_COUNT); }));
    // Services on a real machine were written long ago; fresh writes are read
    // again on purpose for two seconds.
    Sleep(static_cast<DWORD>(UNTRUSTED_WRITE_AGE / (TICKS_PER_SECOND / 1000) + 500));
    const int all_rows = static_cast<int>(scan_services(L"").size());
    const int some_rows = static_cast<int>(scan_services(L"zqxbench").size());

    std::vector<double> floors, enumerations, rescans, first_searches, repeated_all, repeated_some;
    std::shared_ptr<const ServiceSnapshot> snapshot = scan_services_since(L"", nullptr)->snapshot;
    for (int round = 0; round < rounds; ++round) {
        floors.push_back(time_on_new_thread([] { floor_loop(); }));
        enumerations.push_back(time_on_new_thread([] { enumeration_loop(); }));
        rescans.push_back(time_on_new_thread([&] { scan_services_since(L"", snapshot); }));
    }
    // The listing itself, as the search worker asks for it, with the key
    // followed and nothing changed since the first listing.
    std::vector<double> followed_all, followed_some;
    {
        LocalComputer followed(LocalComputerHooks{});
        followed.follow_service_changes([] {});
        followed.find_services(L"", {});
        for (int round = 0; round < rounds; ++round) {
            followed_all.push_back(time_on_new_thread([&] { followed.find_services(L"", {}); }));
            followed_some.push_back(
                time_on_new_thread([&] { followed.find_services(L"zqxbench", {}); }));
        }
    }

    INITCOMMONCONTROLSEX common{sizeof(common), ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&common);
    EditorHooks hooks = EditorHooks::system();
    hooks.startup_prompt_delay = std::chrono::hours(24);
    for (int round = 0; round < rounds; ++round) {
        auto computer =
            std::make_shared<TestComputer>(TestComputerSetup{.without_states = !with_status});
        RegistryServiceEditor editor(GetModuleHandleW(nullptr), hooks, computer);
        editor.show(SW_SHOWNORMAL);
        double warm_up = time_ms(
            [&] { pump_messages_until([&] { return computer->has_service_listing(); }, 120s); });
        if (round == 0)
            std::printf("warm-up scan at opening: %.1f ms\n", warm_up);
        first_searches.push_back(timed_search(editor, L"", all_rows));
        if (round == 0) {
            for (int again = 0; again < rounds; ++again) {
                repeated_all.push_back(timed_search(editor, L"", all_rows));
                repeated_some.push_back(timed_search(editor, L"zqxbench", some_rows));
            }
        }
    }
    // What the Status column adds to a search: two windows, one filling the
    // column and one without it, searching in turn so that both see the same
    // load on the machine.
    std::vector<double> with_column, without_column;
    if (with_status) {
        auto with_states = std::make_shared<TestComputer>(TestComputerSetup{});
        auto without_states =
            std::make_shared<TestComputer>(TestComputerSetup{.without_states = true});
        RegistryServiceEditor with_editor(GetModuleHandleW(nullptr), hooks, with_states);
        RegistryServiceEditor without_editor(GetModuleHandleW(nullptr), hooks, without_states);
        for (RegistryServiceEditor* editor : {&with_editor, &without_editor})
            editor->show(SW_SHOWNORMAL);
        for (const auto& computer : {with_states, without_states})
            pump_messages_until([&] { return computer->has_service_listing(); }, 120s);
        for (int round = 0; round < 2 * rounds; ++round) {
            with_column.push_back(timed_search(with_editor, L"", all_rows));
            without_column.push_back(timed_search(without_editor, L"", all_rows));
        }
    }
    // View > Windows' names with half the names stored as references: a
    // window with the choice on and one with it off, searching in turn.
    std::vector<double> names_on_all, names_off_all, names_on_some, names_off_some;
    double first_on = 0, first_off = 0;
    if (with_status) {
        make_half_the_names_references();
        Sleep(static_cast<DWORD>(UNTRUSTED_WRITE_AGE / (TICKS_PER_SECOND / 1000) + 500));
        auto on_computer = std::make_shared<TestComputer>(TestComputerSetup{});
        auto off_computer = std::make_shared<TestComputer>(TestComputerSetup{});
        RegistryServiceEditor on_editor(GetModuleHandleW(nullptr), hooks, on_computer);
        RegistryServiceEditor off_editor(GetModuleHandleW(nullptr), hooks, off_computer);
        for (RegistryServiceEditor* editor : {&on_editor, &off_editor})
            editor->show(SW_SHOWNORMAL);
        for (const auto& computer : {on_computer, off_computer})
            pump_messages_until([&] { return computer->has_service_listing(); }, 120s);
        // The first search of each resolves every reference once (cold cache).
        first_off = timed_search(off_editor, L"", all_rows);
        first_on = time_ms([&] { choose_windows_names(on_editor, all_rows); });
        for (int round = 0; round < 2 * rounds; ++round) {
            names_on_all.push_back(timed_search(on_editor, L"", all_rows));
            names_off_all.push_back(timed_search(off_editor, L"", all_rows));
            names_on_some.push_back(timed_search(on_editor, L"zqxbench", some_rows));
            names_off_some.push_back(timed_search(off_editor, L"zqxbench", some_rows));
        }
    }
    remove_bench_services(SERVICE_COUNT);

    double floor = median(floors);
    std::printf("services listed: %d, matching the ~1%% query: %d\n", all_rows, some_rows);
    std::printf("  %-44s median %8.1f ms\n", "floor loop (full scan, fresh thread)", floor);
    print_ratio("enumeration alone (names and times)", median(enumerations), floor);
    print_ratio("snapshot rescan, nothing changed", median(rescans), floor);
    print_ratio("first search after a warm start, all rows", median(first_searches), floor);
    print_ratio("repeated search, all rows", median(repeated_all), floor);
    print_ratio("repeated search, ~1% query", median(repeated_some), floor);
    print_ratio("listing, key followed and quiet, all", median(followed_all), floor,
                FOLLOWED_TARGET_RATIO);
    print_ratio("listing, key followed and quiet, ~1% query", median(followed_some), floor,
                FOLLOWED_TARGET_RATIO);
    if (with_status) {
        const double with_ms = median(with_column);
        const double without_ms = median(without_column);
        const double added = (with_ms / without_ms - 1.0) * 100.0;
        std::printf(
            "  repeated search, all rows, with the Status column %8.1f ms, without %8.1f ms:"
            " %+.1f %%   (target <= +5 %%: %s)\n",
            with_ms, without_ms, added, added <= 5.0 ? "met" : "MISSED");
    }
    if (with_status) {
        std::printf("Windows' names, %d of the services' names references (cold cache):\n",
                    SERVICE_COUNT / 2);
        std::printf("  first search, choice off %8.1f ms; choosing it (a search) %8.1f ms\n",
                    first_off, first_on);
        print_ratio("repeated search, all rows, choice off", median(names_off_all), floor);
        print_ratio("repeated search, all rows, choice on", median(names_on_all), floor);
        print_ratio("repeated search, ~1% query, choice off", median(names_off_some), floor);
        print_ratio("repeated search, ~1% query, choice on", median(names_on_some), floor);
    }
    return 0;
}
