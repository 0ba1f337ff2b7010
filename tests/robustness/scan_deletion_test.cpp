// Service keys removed while a real scan runs: the scan counted them at its
// start, so it must fail as a whole, and the window must report it and keep
// the rows it had rather than show a partial list.
#include "robustness_support.h"

#include <atomic>
#include <thread>

namespace {

constexpr int SERVICE_COUNT = 3000;
constexpr int DELETED_FIRST = 1000;
constexpr int DELETED_COUNT = 300;
const wchar_t SERVICES_KEY[] = L"SYSTEM\\CurrentControlSet\\Services";

std::wstring synthetic_name(int index) {
    wchar_t name[40];
    swprintf(name, 40, L"DorvanelGone%05d", index);
    return name;
}

std::wstring synthetic_subkey(int index) {
    return std::wstring(SERVICES_KEY) + L"\\" + synthetic_name(index);
}

// Many small service keys, made and removed with the plain registry API; all
// of them are gone again when the object goes.
class SyntheticServices {
  public:
    explicit SyntheticServices(int count) : count_(count) { add(0, count); }
    ~SyntheticServices() { remove(0, count_); }
    SyntheticServices(const SyntheticServices&) = delete;
    SyntheticServices& operator=(const SyntheticServices&) = delete;

    static void add(int first, int count) {
        for (int index = first; index < first + count; ++index) {
            HKEY key = nullptr;
            if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, synthetic_subkey(index).c_str(), 0, nullptr, 0,
                                KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key,
                                nullptr) != ERROR_SUCCESS)
                continue;
            std::wstring display = L"Gone test " + std::to_wstring(index);
            RegSetValueExW(key, L"DisplayName", 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(display.c_str()),
                           static_cast<DWORD>((display.size() + 1) * sizeof(wchar_t)));
            RegCloseKey(key);
        }
    }
    static void remove(int first, int count) {
        for (int index = first; index < first + count; ++index)
            RegDeleteKeyExW(HKEY_LOCAL_MACHINE, synthetic_subkey(index).c_str(), KEY_WOW64_64KEY,
                            0);
    }

  private:
    int count_;
};

using Clock = std::chrono::steady_clock;

// Microseconds on the steady clock, as a number that fits an atomic.
long long ticks_now() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
        .count();
}
// The scan's last steps after its last key name take far less than this.
constexpr long long END_MARGIN_US = 50000;

// The real scan, with the moments it began and ended, and how it ended.
struct ObservedScan {
    HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<long long> begin{0};
    std::atomic<long long> end{0};
    std::atomic<bool> failed{false};
    ~ObservedScan() {
        CloseHandle(started);
        CloseHandle(ended);
    }
    void reset() {
        ResetEvent(started);
        ResetEvent(ended);
        failed = false;
    }
};

ServiceScan observed(std::shared_ptr<ObservedScan> scan) {
    return [scan](const std::wstring& query) {
        scan->begin = ticks_now();
        SetEvent(scan->started);
        struct EndMark {
            ObservedScan& scan;
            ~EndMark() {
                scan.end = ticks_now();
                SetEvent(scan.ended);
            }
        } mark{*scan};
        try {
            return scan_services(query);
        } catch (...) {
            scan->failed = true;
            throw;
        }
    };
}

size_t entries_after_last(const std::vector<std::wstring>& entries, const std::wstring& marker,
                          const std::wstring& start) {
    size_t count = 0;
    for (auto entry = entries.rbegin(); entry != entries.rend() && *entry != marker; ++entry)
        if (entry->rfind(start, 0) == 0)
            ++count;
    return count;
}

} // namespace

TEST_F(RobustnessTest, ServiceKeysRemovedDuringTheScanFailTheSearchAndKeepTheRows) {
    SyntheticServices synthetic(SERVICE_COUNT);
    auto scan = std::make_shared<ObservedScan>();
    open_editor({.scan = observed(scan)});
    search_and_wait(L"spool");
    auto rows_before = table_rows();
    ASSERT_FALSE(rows_before.empty());

    // The deletion must fall inside the scan; when it did not (the machine
    // was faster or slower than planned), the round is repeated earlier.
    auto delay = 150ms;
    bool failure_seen = false;
    for (int round = 0; round < 3 && !failure_seen; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        scan->reset();
        std::atomic<long long> deletion_begin{0}, deletion_end{0};
        size_t before = log_line_count();
        type_query_and_press_return(L"");
        std::thread deleter([&] {
            if (WaitForSingleObject(scan->started, 30000) != WAIT_OBJECT_0)
                return;
            std::this_thread::sleep_for(delay);
            deletion_begin = ticks_now();
            SyntheticServices::remove(DELETED_FIRST, DELETED_COUNT);
            deletion_end = ticks_now();
        });
        // The window's thread must not take the posted outcome before a watcher
        // for its box exists, so wait for the scan without pumping messages.
        bool scan_ended = WaitForSingleObject(scan->ended, 60000) == WAIT_OBJECT_0;
        deleter.join();
        ASSERT_TRUE(scan_ended);

        if (!scan->failed) {
            wait_for_search_end(before);
            bool inside = deletion_begin > scan->begin && deletion_end + END_MARGIN_US < scan->end;
            ASSERT_FALSE(inside) << "keys were removed while the scan ran, yet it succeeded";
            SyntheticServices::add(DELETED_FIRST, DELETED_COUNT);
            delay /= 3;
            // That search succeeded and filled the table with every service:
            // the next round must start again from the rows of a search the
            // failure is to keep, or a kept table would look changed.
            search_and_wait(L"spool");
            rows_before = table_rows();
            continue;
        }
        failure_seen = true;
        DialogAnswerer answer(L"Search failed", L"OK");
        wait_for_search_end(before);
        SeenDialog seen = answer.result();
        ASSERT_TRUE(seen.found) << "no Search failed box";
        EXPECT_FALSE(seen.text.empty());
        EXPECT_EQ(seen.owner, editor().window());
        auto entries = log_entries_without_time();
        EXPECT_TRUE(log_ends_with_entry(L"Search failed: " + seen.text));
        EXPECT_EQ(entries_after_last(entries, L"Searching services registry...", L"Found "), 0u);
        EXPECT_EQ(table_rows(), rows_before) << "the table changed after a failed search";
        EXPECT_TRUE(IsWindowEnabled(controls().search_button));
    }
    ASSERT_TRUE(failure_seen) << "the deletion never fell inside a scan";

    // The next search works again and lists what is left.
    search_and_wait(L"dorvanelgone");
    EXPECT_EQ(table_rows().size(), static_cast<size_t>(SERVICE_COUNT - DELETED_COUNT));
}
