// How long the real window's message loop stalls: a probe thread sends the
// window a message every 10 ms and records the longest wait, while a
// 200,000-character value is read, while 20,000 services are listed, while
// the log holds 10,000 entries, while the rows follow 1,000 start types set by
// another hand, during batches, History and Compare. Run under Wine on a
// (virtual) display; not a test.
// Usage: stall_bench [services [backups|elsewhere|large|bam|properties]]   (default 20000;
// "backups": the History and the comparison only; "elsewhere": the rows
// following changes made by another hand only; "large": the table's menu
// and a batch on 3,000 rows only; "bam": writes under bam's user settings, as
// Windows makes one each time a program runs, while the rows are listed;
// "properties": Properties opened on one row, which reads every service key)
#include "bench_support.h"

#include "support/dialog_driver.h"
#include "support/editor_fixture.h"
#include "support/process_memory.h"
#include "window/commands.h"
#include "window/control_ids.h"
#include "window/batch_progress_panel.h"
#include "window/main_window.h"
#include "core/start_type_file.h"
#include "support/test_computer.h"

#include <commctrl.h>

#include <atomic>
#include <mutex>
#include <future>
#include <optional>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr int DEFAULT_SERVICE_COUNT = 20000;
constexpr size_t LONG_VALUE_CHARS = 200000;
constexpr int LOG_ENTRIES = 10000;
constexpr int BATCH_SIZE = 300;
constexpr int ELSEWHERE_CHANGES = 1000;
constexpr int LARGE_BATCH_SIZE = 3000;
constexpr double STALL_TARGET_MS = 100.0;

// Sends the window WM_NULL every 10 ms from its own thread; the longest
// round trip is the longest time the window could not answer.
class StallProbe {
  public:
    explicit StallProbe(HWND window) : window_(window), thread_([this] { run(); }) {}
    ~StallProbe() { stop(); }
    // Keeps answering the probe's last message while it ends.
    double stop() {
        running_ = false;
        pump_messages_until([&] { return finished_.load(); }, 10s);
        if (thread_.joinable())
            thread_.join();
        return worst_ms_;
    }

  private:
    void run() {
        while (running_) {
            double waited = time_ms([&] { SendMessageW(window_, WM_NULL, 0, 0); });
            if (waited > worst_ms_)
                worst_ms_ = waited;
            Sleep(10);
        }
        finished_ = true;
    }
    HWND window_;
    std::atomic<bool> running_{true};
    std::atomic<bool> finished_{false};
    double worst_ms_ = 0; // written by the probe thread only, read after join
    std::thread thread_;
};

const char* verdict(double stall) {
    return stall <= STALL_TARGET_MS ? "met" : "MISSED";
}

int log_length(const RegistryServiceEditor& editor) {
    return GetWindowTextLengthW(editor.controls().log_text);
}

void wait_for_search(RegistryServiceEditor& editor, int rows) {
    const MainWindowControls& controls = editor.controls();
    bool done = pump_messages_until(
        [&] {
            return IsWindowEnabled(controls.search_button) &&
                   ListView_GetItemCount(controls.tree) == rows;
        },
        300s);
    if (!done) {
        std::fprintf(stderr, "the search did not end with %d rows\n", rows);
        std::exit(1);
    }
}

void measure_long_value(RegistryServiceEditor& editor) {
    HKEY key = nullptr;
    const std::wstring path = std::wstring(SERVICES_KEY) + L"\\" + bench_service_name(0);
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
    std::wstring text;
    text.reserve(LONG_VALUE_CHARS);
    while (text.size() < LONG_VALUE_CHARS)
        text += L"long value text ";
    text.resize(LONG_VALUE_CHARS);
    set_text_value(key, L"LongBenchValue", text);
    RegCloseKey(key);

    editor.set_path_var(L"HKEY_LOCAL_MACHINE\\" + path);
    editor.set_value_name_var(L"LongBenchValue");
    int log_before = log_length(editor);
    StallProbe probe(editor.window());
    double read = time_ms([&] {
        SendMessageW(editor.window(), WM_COMMAND, MAKEWPARAM(IDC_READ_BUTTON, 0), 0);
        UpdateWindow(editor.window());
    });
    pump_messages_for(200ms);
    double stall = probe.stop();
    bool shown = log_length(editor) > log_before;
    std::printf("  read of a %zu-character REG_SZ, shown and logged  %8.1f ms   (target <= 500 ms: "
                "%s)%s\n",
                LONG_VALUE_CHARS, read, read <= 500.0 && shown ? "met" : "MISSED",
                shown ? "" : " [not logged]");
    std::printf("  worst stall while reading it                       %8.1f ms   (target <= 100 "
                "ms: %s)\n",
                stall, verdict(stall));
}

void measure_listing(RegistryServiceEditor& editor, int rows, double memory_empty) {
    StallProbe probe(editor.window());
    double listing = time_ms([&] {
        editor.show_all_services();
        wait_for_search(editor, rows);
        UpdateWindow(editor.controls().tree);
    });
    pump_messages_for(200ms);
    double stall = probe.stop();
    double memory = private_megabytes();
    std::printf("  listing %d services                             %8.1f ms\n", rows, listing);
    std::printf("  private bytes with them listed (and the snapshot) %7.1f MB, %.1f MB over the "
                "empty window   (target < 60 MB: %s)\n",
                memory, memory - memory_empty, memory < 60.0 ? "met" : "MISSED");
    std::printf("  worst stall while listing them                     %8.1f ms   (target <= 100 "
                "ms: %s)\n",
                stall, verdict(stall));
}

void measure_long_log(RegistryServiceEditor& editor, int rows) {
    double worst_append = 0;
    double filling = time_ms([&] {
        for (int entry = 0; entry < LOG_ENTRIES; ++entry) {
            double append = time_ms([&] {
                editor.log(L"Read HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Bench" +
                           std::to_wstring(entry) + L"\\Start: 3");
            });
            worst_append = std::max(worst_append, append);
            if (entry % 100 == 0)
                pump_messages_for(0ms);
        }
    });
    StallProbe probe(editor.window());
    editor.show_all_services();
    wait_for_search(editor, rows);
    for (int entry = 0; entry < 20; ++entry) {
        editor.log(L"One more entry " + std::to_wstring(entry));
        pump_messages_for(15ms);
    }
    double stall = probe.stop();
    std::printf("  %d log entries written in                       %8.1f ms, slowest one "
                "%.1f ms\n",
                LOG_ENTRIES, filling, worst_append);
    std::printf("  worst stall with them in the log (search, entries) %8.1f ms   (target <= 100 "
                "ms: %s)\n",
                stall, verdict(stall));
}

// When the confirmation of a batch went (Yes was pressed) and when its
// progress first showed, seen from a thread of its own.
// The console's code page has no ellipsis: printf would end the line there.
std::wstring ascii_only(std::wstring text) {
    for (wchar_t& c : text)
        if (c > 0x7E)
            c = L'.';
    return text;
}

// Everything the progress panel shows (its text and its step line); empty
// while no panel is shown.
std::wstring panel_texts() {
    HWND panel = find_process_window(BATCH_PROGRESS_TITLE);
    std::wstring texts;
    for (HWND label = panel ? FindWindowExW(panel, nullptr, L"STATIC", nullptr) : nullptr; label;
         label = FindWindowExW(panel, label, L"STATIC", nullptr)) {
        wchar_t text[256] = {};
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(label, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text),
                            SMTO_ABORTIFHUNG, 5000, &ignored);
        texts += std::wstring(texts.empty() ? L"" : L" | ") + text;
    }
    return texts;
}

class ProgressWatch {
  public:
    ProgressWatch()
        : thread_([this] {
              bool confirmation_seen = false;
              std::wstring shown;
              std::chrono::steady_clock::time_point changed_at;
              while (!done_) {
                  const bool confirmation = find_process_window(L"Confirm registry write");
                  const auto now = std::chrono::steady_clock::now();
                  if (confirmation)
                      confirmation_seen = true;
                  else if (confirmation_seen && !yes_at_) {
                      yes_at_ = now;
                      changed_at = now;
                  }
                  if (!progress_at_ && find_process_window(BATCH_PROGRESS_TITLE))
                      progress_at_ = now;
                  // From Yes to the summary: the longest the person saw nothing change.
                  if (yes_at_ && !summary_seen_) {
                      const std::wstring texts = panel_texts();
                      const bool summary = find_process_window(L"Start types changed");
                      if (texts != shown || summary) {
                          const double unchanged =
                              std::chrono::duration<double, std::milli>(now - changed_at).count();
                          if (unchanged > longest_unchanged_ms_) {
                              longest_unchanged_ms_ = unchanged;
                              longest_unchanged_text_ = shown;
                          }
                          shown = texts;
                          changed_at = now;
                          summary_seen_ = summary;
                      }
                      Sleep(20);
                  }
                  Sleep(2);
              }
          }) {}
    // The longest time from Yes to the summary with nothing changing on the
    // panel, and what it showed then.
    std::pair<double, std::wstring> longest_unchanged() {
        stop();
        return {longest_unchanged_ms_, longest_unchanged_text_};
    }
    ~ProgressWatch() { stop(); }
    // Milliseconds from Yes to the progress; negative when either was not seen.
    double yes_to_progress_ms() {
        stop();
        if (!yes_at_ || !progress_at_)
            return -1;
        return std::chrono::duration<double, std::milli>(*progress_at_ - *yes_at_).count();
    }

  private:
    void stop() {
        done_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    std::atomic<bool> done_{false};
    std::optional<std::chrono::steady_clock::time_point> yes_at_;
    std::optional<std::chrono::steady_clock::time_point> progress_at_;
    bool summary_seen_ = false;
    double longest_unchanged_ms_ = 0;
    std::wstring longest_unchanged_text_;
    std::thread thread_;
};

void select_first_rows(RegistryServiceEditor& editor, int services, int count) {
    editor.set_search_var(BENCH_PREFIX);
    editor.search_services();
    const MainWindowControls& controls = editor.controls();
    wait_for_search(editor, services);
    ListView_SetItemState(controls.tree, -1, 0, LVIS_SELECTED);
    for (int row = 0; row < count; ++row)
        ListView_SetItemState(controls.tree, row, LVIS_SELECTED, LVIS_SELECTED);
}

// The table's menu opened on `count` selected rows, its start-type submenu
// opened too (its ticks read the selection), then closed with Escape.
void measure_table_menu(RegistryServiceEditor& editor, int services, int count) {
    select_first_rows(editor, services, count);
    pump_messages_for(100ms);
    const HWND tree = editor.controls().tree;
    RECT row{};
    ListView_GetItemRect(tree, 0, &row, LVIR_LABEL);
    POINT at{row.left + 5, (row.top + row.bottom) / 2};
    ClientToScreen(tree, &at);
    MenuAnswerer menu(L"t\x1B\x1B");
    StallProbe probe(editor.window());
    double opening = time_ms([&] {
        SendMessageW(editor.window(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(tree),
                     MAKELPARAM(at.x, at.y));
    });
    pump_messages_for(200ms);
    double stall = probe.stop();
    const SeenMenu seen = menu.result();
    std::printf("  table menu on %d selected rows, opened and closed  %8.1f ms%s\n", count, opening,
                seen.found ? "" : " [the menu did not come]");
    std::printf("  worst stall while it opened                        %8.1f ms   (target <= 250 "
                "ms: %s)\n",
                stall, stall <= 250.0 ? "met" : "MISSED");
}

// A batch: the start type of `count` services set at once, backups first,
// through the table's menu command, the confirmation and the summary
// answered as a person would.
double measure_batch(RegistryServiceEditor& editor, int services, int count, const char* which) {
    for (int i = 0; i < count; ++i) {
        const std::wstring path = std::wstring(SERVICES_KEY) + L"\\" + bench_service_name(i);
        const DWORD manual = 3;
        RegSetKeyValueW(HKEY_LOCAL_MACHINE, path.c_str(), L"Start", REG_DWORD, &manual,
                        sizeof(manual));
    }
    select_first_rows(editor, services, count);
    ProgressWatch progress;
    DialogAnswerer confirm(L"Confirm registry write", L"Yes", 60s);
    // One row goes through the value editor and ends with its own box.
    DialogAnswerer summary(count == 1 ? L"Registry updated" : L"Start types changed", L"OK", 600s);
    StallProbe probe(editor.window());
    std::future<SeenDialog> summary_seen =
        std::async(std::launch::async, [&] { return summary.result(); });
    double batch = time_ms([&] {
        PostMessageW(editor.window(), WM_COMMAND, MAKEWPARAM(IDM_TABLE_SET_DISABLED, 0), 0);
        pump_messages_until([&] { return summary_seen.wait_for(0s) == std::future_status::ready; },
                            600s);
    });
    pump_messages_for(200ms);
    double stall = probe.stop();
    const SeenDialog asked = confirm.result();
    const SeenDialog told = summary_seen.get();
    std::printf(
        "  %s: start type of %d services with backups, confirmation to summary %8.1f ms%s\n", which,
        count, batch, asked.found && told.found ? "" : " [a box did not come]");
    std::printf("  worst stall during that batch                      %8.1f ms   (target <= 250 "
                "ms: %s)\n",
                stall, stall <= 250.0 ? "met" : "MISSED");
    if (count > 1) {
        const double shown = progress.yes_to_progress_ms();
        std::printf(
            "  from Yes to its progress shown                     %8.1f ms   (target <= 250 "
            "ms: %s)%s\n",
            shown, shown >= 0 && shown <= 250.0 ? "met" : "MISSED",
            shown < 0 ? " [no progress seen]" : "");
        const auto [unchanged, text] = progress.longest_unchanged();
        std::printf("  longest with nothing changing, Yes to summary      %8.1f ms   (target <= "
                    "2000 ms: %s), showing \"%ls\"\n",
                    unchanged, unchanged <= 2000.0 ? "met" : "MISSED", ascii_only(text).c_str());
    }
    return batch;
}

// One backup file of a service key as a batch writes it.
std::string service_backup_bytes(const std::wstring& service) {
    const std::wstring text = L"Windows Registry Editor Version 5.00\r\n\r\n"
                              L"[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\" +
                              service + L"]\r\n\"DisplayName\"=\"" + service +
                              L" display\"\r\n\"Start\"=dword:00000003\r\n\r\n";
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
    }
    return bytes;
}

void write_file(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// Two batches' backups of `count` services each half, as the runner names them.
void write_history_files(const std::wstring& folder, int count) {
    CreateDirectoryW(folder.c_str(), nullptr);
    for (int i = 0; i < count; ++i) {
        const std::wstring service = bench_service_name(i % (count / 2));
        const wchar_t* stamp = i < count / 2 ? L"20260101_090000" : L"20260102_090000";
        write_file(folder + L"\\HKLM_SYSTEM_CurrentControlSet_Services_" + service + L"_" + stamp +
                       L".reg",
                   service_backup_bytes(service));
    }
}

// A window of the Backups menu opened through its menu command and closed as
// soon as it shows; the time until it showed and the worst stall meanwhile.
void measure_window_opening(RegistryServiceEditor& editor, UINT command, const wchar_t* title,
                            const char* what) {
    DialogAnswerer closer(title, L"Close", 600s);
    StallProbe probe(editor.window());
    std::future<SeenDialog> seen = std::async(std::launch::async, [&] { return closer.result(); });
    const double opening = time_ms([&] {
        PostMessageW(editor.window(), WM_COMMAND, MAKEWPARAM(command, 0), 0);
        pump_messages_until([&] { return seen.wait_for(0s) == std::future_status::ready; }, 600s);
    });
    pump_messages_for(200ms);
    const double stall = probe.stop();
    std::printf("  %s: open to shown %8.1f ms%s\n", what, opening,
                seen.get().found ? "" : " [the window did not come]");
    std::printf("  worst stall while it opened                        %8.1f ms   (target <= 250 "
                "ms: %s)\n",
                stall, stall <= 250.0 ? "met" : "MISSED");
}

void measure_backup_windows(EditorHooks hooks, int services) {
    constexpr int FILES = 10000;
    const int compared = std::min(services, FILES);
    TemporaryProfile profile;
    write_history_files(profile.backup_folder(), FILES);
    std::vector<ServiceStartType> disabled;
    for (int i = 0; i < compared; ++i)
        disabled.push_back({bench_service_name(i), 4, std::nullopt});
    const std::wstring start_types = profile.folder() + L"\\bench-start-types.reg";
    write_file(start_types, write_start_types_reg(disabled));
    hooks.choose_start_type_file = [&](HWND, const std::wstring&) {
        return std::optional<std::wstring>(start_types);
    };
    RegistryServiceEditor editor(GetModuleHandleW(nullptr), hooks,
                                 std::make_shared<TestComputer>(TestComputerSetup{}));
    editor.show(SW_SHOWNORMAL);
    pump_messages_for(300ms);
    measure_window_opening(editor, IDM_BACKUPS_HISTORY, L"History",
                           "History of 10,000 backup files (two batches)");
    measure_window_opening(
        editor, IDM_BACKUPS_COMPARE_START_TYPES, L"Compare with start types",
        ("Compare with a file of " + std::to_string(compared) + " start types, all differing")
            .c_str());
}

// Another hand sets the start type of many listed services at once: the rows
// follow by themselves, at most twice a second, while the window answers.
void measure_changes_elsewhere(RegistryServiceEditor& editor, int services, int count) {
    editor.set_search_var(BENCH_PREFIX);
    editor.search_services();
    wait_for_search(editor, services);
    const HWND list = editor.controls().tree;
    const std::vector<TableRow>& rows = editor.tree().rows();
    auto rows_showing = [&](const std::wstring& start_text) {
        int showing = 0;
        for (const TableRow& row : rows)
            if (row.cells[static_cast<size_t>(ServiceColumn::start)] == start_text)
                ++showing;
        return showing;
    };
    const int disabled_before = rows_showing(L"4 - Disabled");
    StallProbe probe(editor.window());
    std::atomic<bool> written{false};
    const auto began = std::chrono::steady_clock::now();
    std::thread writer([&] {
        for (int i = 0; i < count; ++i) {
            if (i % 5 == 4)
                continue; // already Disabled
            const std::wstring path = std::wstring(SERVICES_KEY) + L"\\" + bench_service_name(i);
            const DWORD disabled = 4;
            RegSetKeyValueW(HKEY_LOCAL_MACHINE, path.c_str(), L"Start", REG_DWORD, &disabled,
                            sizeof(disabled));
        }
        written = true;
    });
    const int wanted = disabled_before + count - count / 5;
    const bool shown = pump_messages_until(
        [&] { return written.load() && rows_showing(L"4 - Disabled") >= wanted; }, 120s);
    const double elapsed = milliseconds_since(began);
    writer.join();
    const double stall = probe.stop();
    InvalidateRect(list, nullptr, FALSE);
    std::printf("  %d start types set by another hand, first write to all rows showing them "
                "%8.1f ms%s\n",
                count - count / 5, elapsed, shown ? "" : " [the rows did not follow]");
    std::printf("  worst stall while the rows follow                  %8.1f ms   (target <= 250 "
                "ms: %s)\n",
                stall, stall <= 250.0 ? "met" : "MISSED");
}

constexpr int BAM_WRITES = 200;
const std::wstring BAM_USER_SETTINGS =
    std::wstring(SERVICES_KEY) + L"\\bam\\State\\UserSettings\\S-1-5-21-3623811015-3361044348-"
                                 L"30300820-1013";

// What each listing of the services key cost, as the follower and the
// searches ran it.
struct ListingCosts {
    std::mutex mutex;
    std::vector<double> milliseconds;
    size_t keys_read = 0;

    SnapshotServiceScan scan() {
        return [this](const std::wstring& query, std::shared_ptr<const ServiceSnapshot> previous,
                      std::stop_token stop) {
            const auto began = std::chrono::steady_clock::now();
            std::optional<SnapshotScanResult> result =
                scan_services_since(query, std::move(previous), std::move(stop));
            const double took = milliseconds_since(began);
            std::lock_guard lock(mutex);
            milliseconds.push_back(took);
            if (result)
                keys_read += result->keys_read;
            return result;
        };
    }
    size_t count() {
        std::lock_guard lock(mutex);
        return milliseconds.size();
    }
};

// A value written under bam's user settings, as Windows writes one when a program runs.
void write_under_bam(int run) {
    const std::wstring program =
        L"\\Device\\HarddiskVolume3\\Program Files\\Bench\\run" + std::to_wstring(run) + L".exe";
    const std::uint64_t when = static_cast<std::uint64_t>(run) + 1;
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, BAM_USER_SETTINGS.c_str(), program.c_str(), REG_BINARY,
                    &when, sizeof(when));
}

// Windows writes under Services\bam\State\UserSettings\<SID> each time a
// program runs: the watch fires, the follower lists the services again, and
// that listing must read no service key, change no row and log nothing; a
// search made right after a write enumerates the keys and reads none.
void measure_bam_writes(int services) {
    HKEY made = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, BAM_USER_SETTINGS.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &made, nullptr);
    RegCloseKey(made);
    Sleep(static_cast<DWORD>(UNTRUSTED_WRITE_AGE / 10'000 + 200)); // every key trusted
    ListingCosts costs;
    TestComputerSetup setup;
    setup.snapshot_scan = costs.scan();
    auto computer = std::make_shared<TestComputer>(setup);
    EditorHooks hooks = EditorHooks::system();
    hooks.startup_prompt_delay = std::chrono::hours(24);
    RegistryServiceEditor editor(GetModuleHandleW(nullptr), hooks, computer);
    editor.show(SW_SHOWNORMAL);
    pump_messages_for(300ms);
    editor.set_search_var(BENCH_PREFIX);
    editor.search_services();
    wait_for_search(editor, services);
    pump_messages_for(500ms);
    const std::vector<TableRow> rows_before = editor.tree().rows();
    const int log_before = log_length(editor);
    const size_t listings_before = costs.count();
    const size_t keys_before = costs.keys_read;

    StallProbe probe(editor.window());
    const auto began = std::chrono::steady_clock::now();
    for (int run = 0; run < BAM_WRITES; ++run) {
        write_under_bam(run);
        pump_messages_for(20ms);
    }
    // The follower's last listing for the last write.
    pump_messages_until([&] { return false; }, 1500ms);
    const double elapsed = milliseconds_since(began);
    const double stall = probe.stop();
    std::vector<double> follower;
    {
        std::lock_guard lock(costs.mutex);
        follower.assign(costs.milliseconds.begin() + static_cast<std::ptrdiff_t>(listings_before),
                        costs.milliseconds.end());
    }
    const std::vector<TableRow>& rows_after = editor.tree().rows();
    const bool rows_same = std::equal(
        rows_after.begin(), rows_after.end(), rows_before.begin(), rows_before.end(),
        [](const TableRow& after, const TableRow& before) { return after.cells == before.cells; });
    std::printf("  %d writes under bam's user settings over %.0f ms, %d rows listed: %zu listings "
                "read by the follower, %zu service keys read, rows %s, log %s\n",
                BAM_WRITES, elapsed, services, follower.size(), costs.keys_read - keys_before,
                rows_same ? "unchanged" : "CHANGED",
                log_length(editor) == log_before ? "unchanged" : "GREW");
    if (!follower.empty())
        std::printf("  one such listing (enumeration, nothing read): median %.1f ms, worst %.1f "
                    "ms\n",
                    median(follower), *std::max_element(follower.begin(), follower.end()));
    std::printf("  worst stall while bam is written                   %8.1f ms   (target <= 250 "
                "ms: %s)\n",
                stall, stall <= 250.0 ? "met" : "MISSED");

    // A search right after a write (the watch fired: the listing is no longer
    // vouched for) against one with the key quiet since the last listing.
    std::vector<double> after_write;
    std::vector<double> quiet;
    std::stop_source never;
    for (int round = 0; round < 7; ++round) {
        write_under_bam(BAM_WRITES + round);
        pump_messages_until([&] { return false; }, 100ms);
        const size_t keys_then = costs.keys_read;
        after_write.push_back(
            time_ms([&] { computer->find_services(L"zqxbench", never.get_token()); }));
        if (costs.keys_read != keys_then)
            std::printf("  [a search after a write under bam read %zu service keys]\n",
                        costs.keys_read - keys_then);
        quiet.push_back(time_ms([&] { computer->find_services(L"zqxbench", never.get_token()); }));
    }
    std::printf("  search (~1%% query) right after a write under bam  %8.1f ms median (every key "
                "enumerated, none read); quiet key %.1f ms\n",
                median(after_write), median(quiet));
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, (std::wstring(SERVICES_KEY) + L"\\bam").c_str());
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, (std::wstring(SERVICES_KEY) + L"\\bam").c_str());
}

// Properties of the first row: every service key is read for its
// dependents before the window shows; the window must answer meanwhile.
void measure_properties(RegistryServiceEditor& editor, int services) {
    select_first_rows(editor, services, 1);
    pump_messages_for(100ms);
    constexpr int ROUNDS = 5;
    double worst_stall = 0;
    double slowest_open = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        const auto started = std::chrono::steady_clock::now();
        auto shown = std::async(std::launch::async, [] {
            HWND window = nullptr;
            for (int tries = 0; tries < 3000 && !window; ++tries) {
                window = FindWindowW(L"DorvanelServiceProperties", nullptr);
                if (window && !IsWindowVisible(window))
                    window = nullptr;
                if (!window)
                    Sleep(2);
            }
            const auto at = std::chrono::steady_clock::now();
            if (window)
                PostMessageW(window, WM_CLOSE, 0, 0);
            return std::pair{window != nullptr, at};
        });
        StallProbe probe(editor.window());
        editor.run_command(IDM_TABLE_PROPERTIES);
        const double stall = probe.stop();
        const auto [found, at] = shown.get();
        const double open =
            std::chrono::duration<double, std::milli>(at - started).count();
        if (!found)
            std::printf("  [Properties did not open]\n");
        worst_stall = std::max(worst_stall, stall);
        slowest_open = std::max(slowest_open, open);
    }
    std::printf("  Properties of one row opened, slowest of %d         %8.1f ms\n", ROUNDS,
                slowest_open);
    std::printf("  worst stall while it opened (every key read)       %8.1f ms   (target <= 100 "
                "ms: %s)\n",
                worst_stall, verdict(worst_stall));
}

std::unique_ptr<RegistryServiceEditor> open_shown_window(const EditorHooks& hooks) {
    auto editor = std::make_unique<RegistryServiceEditor>(
        GetModuleHandleW(nullptr), hooks, std::make_shared<TestComputer>(TestComputerSetup{}));
    editor->show(SW_SHOWNORMAL);
    pump_messages_for(300ms);
    return editor;
}

} // namespace

int main(int argc, char** argv) {
    int services = argc > 1 ? std::max(1, std::atoi(argv[1])) : DEFAULT_SERVICE_COUNT;
    // "backups": only the History and the comparison; "elsewhere": only the
    // rows following changes made by another hand.
    const bool backups_only = argc > 2 && std::string(argv[2]) == "backups";
    const bool elsewhere_only = argc > 2 && std::string(argv[2]) == "elsewhere";
    const bool large_only = argc > 2 && std::string(argv[2]) == "large";
    const bool bam_only = argc > 2 && std::string(argv[2]) == "bam";
    const bool properties_only = argc > 2 && std::string(argv[2]) == "properties";
    setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("stall benchmark: %d synthetic services\n", services);
    std::printf("adding services... %.0f ms\n", time_ms([&] { add_bench_services(services); }));
    const int all_rows = static_cast<int>(scan_services(L"").size());

    INITCOMMONCONTROLSEX common{sizeof(common), ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&common);
    EditorHooks hooks = EditorHooks::system();
    hooks.startup_prompt_delay = std::chrono::hours(24);
    if (bam_only) {
        measure_bam_writes(services);
        remove_bench_services(services);
        return 0;
    }
    if (properties_only) {
        measure_properties(*open_shown_window(hooks), services);
        remove_bench_services(services);
        return 0;
    }
    if (large_only) {
        TemporaryProfile profile;
        const std::unique_ptr<RegistryServiceEditor> editor = open_shown_window(hooks);
        const int large = std::min(services, LARGE_BATCH_SIZE);
        measure_table_menu(*editor, services, large);
        measure_batch(*editor, services, large, "a large batch");
        remove_bench_services(services);
        return 0;
    }
    measure_changes_elsewhere(*open_shown_window(hooks), services,
                              std::min(services, ELSEWHERE_CHANGES));
    if (elsewhere_only) {
        remove_bench_services(services);
        return 0;
    }
    measure_backup_windows(hooks, services);
    if (backups_only) {
        remove_bench_services(services);
        return 0;
    }
    {
        RegistryServiceEditor editor(GetModuleHandleW(nullptr), hooks,
                                     std::make_shared<TestComputer>(TestComputerSetup{}));
        editor.show(SW_SHOWNORMAL);
        pump_messages_for(300ms);
        double memory_empty = private_megabytes();
        measure_long_value(editor);
        measure_listing(editor, all_rows, memory_empty);
        measure_long_log(editor, all_rows);
    }
    {
        // A fresh window (its log not filled above). Backups go into a fresh
        // profile's folder: the prefix's Desktop is a link to the host's,
        // where no backup is made.
        TemporaryProfile profile;
        RegistryServiceEditor editor(GetModuleHandleW(nullptr), hooks,
                                     std::make_shared<TestComputer>(TestComputerSetup{}));
        editor.show(SW_SHOWNORMAL);
        pump_messages_for(300ms);
        measure_batch(editor, services, BATCH_SIZE,
                      "first batch (saves the untouched start types too)");
        const double one = measure_batch(editor, services, 1, "one service");
        const double many = measure_batch(editor, services, BATCH_SIZE, "a later batch");
        std::printf("  a later batch against one service                  %8.2fx   (target <= 5)\n",
                    many / one);
        const int large = std::min(services, LARGE_BATCH_SIZE);
        measure_table_menu(editor, services, large);
        measure_batch(editor, services, large, "a large batch");
    }
    remove_bench_services(services);
    return 0;
}
