// Many searches started back to back in one window, mixed with heading and
// row clicks, never waiting for a result: the table must end with the newest
// search's result alone, superseded scans stop (never more than two run at
// once), and handles and memory must not grow from round to round.
#include "robustness_support.h"

#include "support/process_memory.h"

#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

namespace {

constexpr int SEARCHES_PER_ROUND = 50;
constexpr int MEASURED_ROUNDS = 4;
constexpr long HANDLE_SLACK = 50;
constexpr double MEMORY_SLACK_MB = 8.0;

// Queries that match different sets: some, one, all, none.
const std::vector<std::wstring> QUERIES = {L"s", L"spool", L"", L"zzz-none"};

struct ProcessFigures {
    DWORD handles = 0;
    double private_mb = 0;
};

// Handle values are multiples of four given out from the bottom, lowest free
// first, so open handles lie densely near the start; a value the system
// answers for is an open handle. Used where the system keeps no handle count.
DWORD count_open_handles() {
    constexpr ULONG_PTR EMPTY_STRETCH = 4 * 2048;
    DWORD count = 0;
    ULONG_PTR last_open = 0;
    for (ULONG_PTR value = 4; value <= last_open + EMPTY_STRETCH; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            ++count;
            last_open = value;
        }
    }
    return count;
}

ProcessFigures process_figures() {
    ProcessFigures figures;
    if (!GetProcessHandleCount(GetCurrentProcess(), &figures.handles) || figures.handles == 0)
        figures.handles = count_open_handles();
    figures.private_mb = private_megabytes();
    return figures;
}

std::string figures_text(const ProcessFigures& figures) {
    char text[96];
    std::snprintf(text, sizeof(text), "%lu handles, %.1f MB private",
                  static_cast<unsigned long>(figures.handles), figures.private_mb);
    return text;
}

// The real snapshot scan, counting how many run at the same moment.
struct ScanCensus {
    std::atomic<int> running{0};
    std::atomic<int> most_running{0};
};

SnapshotServiceScan counted_scan(std::shared_ptr<ScanCensus> census) {
    return [census](const std::wstring& query, std::shared_ptr<const ServiceSnapshot> previous,
                    std::stop_token stop) {
        int now = ++census->running;
        int most = census->most_running.load();
        while (now > most && !census->most_running.compare_exchange_weak(most, now)) {
        }
        struct Leave {
            ScanCensus& census;
            ~Leave() { --census.running; }
        } leave{*census};
        return scan_services_since(query, std::move(previous), std::move(stop));
    };
}

// The rows a fresh scan gives for the query, as the table must show them.
std::vector<std::vector<std::wstring>> expected_rows(const std::wstring& query) {
    std::vector<std::vector<std::wstring>> rows;
    for (const ServiceMatch& match : scan_services(query))
        rows.push_back(
            {match.key, match.display, expected_start_text(service_start(match.key)), match.image});
    return rows;
}

template <typename Rows> Rows sorted(Rows rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

class SearchLoadTest : public RobustnessTest {
  protected:
    // Starts the searches without waiting, clicking headings and rows in
    // between; returns the newest search's query.
    std::wstring start_searches_back_to_back(int round) {
        std::wstring query;
        for (int index = 0; index < SEARCHES_PER_ROUND; ++index) {
            query = QUERIES[static_cast<size_t>(index + round) % QUERIES.size()];
            type_query_and_press_return(query);
            if (index % 3 == 1)
                click_heading((index + round) % 4);
            if (index % 5 == 2 && !table_rows().empty())
                click_row(0);
        }
        return query;
    }

    void wait_until_search_button_enabled() {
        ASSERT_TRUE(pump_messages_until(
            [&] { return IsWindowEnabled(controls().search_button) != 0; }, 60s))
            << "the Search button stayed disabled";
        pump_messages_for(100ms); // a stray outcome, if any, would arrive now
    }

    void check_table_shows_only(const std::wstring& query) {
        auto expected = expected_rows(query);
        auto rows = table_rows();
        EXPECT_EQ(rows.size(), expected.size());
        EXPECT_EQ(sorted(rows), sorted(expected)) << "the table is not the newest search's result";

        auto entries = log_entries_without_time();
        auto last_search = std::find(entries.rbegin(), entries.rend(),
                                     std::wstring(L"Searching services registry..."));
        ASSERT_NE(last_search, entries.rend());
        std::vector<std::wstring> count_lines;
        for (auto entry = entries.rbegin(); entry != last_search; ++entry)
            if (entry->rfind(L"Found ", 0) == 0 || entry->rfind(L"Search failed", 0) == 0)
                count_lines.push_back(*entry);
        EXPECT_EQ(count_lines,
                  std::vector<std::wstring>{L"Found " + std::to_wstring(expected.size()) +
                                            L" matching service entries."});
    }
};

TEST_F(SearchLoadTest, BackToBackSearchesEndWithTheNewestResultAndLeakNothing) {
    auto census = std::make_shared<ScanCensus>();
    open_editor({.snapshot_scan = counted_scan(census)});
    std::vector<ProcessFigures> figures;
    for (int round = 0; round <= MEASURED_ROUNDS; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::wstring newest = start_searches_back_to_back(round);
        wait_until_search_button_enabled();
        check_table_shows_only(newest);
        figures.push_back(process_figures());
    }

    const ProcessFigures& warm = figures[0];
    ASSERT_GT(warm.handles, 0u) << "the handle count cannot be read here";
    ASSERT_GT(warm.private_mb, 0.0) << "private bytes cannot be read here";
    std::string all;
    for (const auto& figure : figures)
        all += figures_text(figure) + "; ";
    for (size_t round = 1; round < figures.size(); ++round) {
        EXPECT_LE(static_cast<long>(figures[round].handles),
                  static_cast<long>(warm.handles) + HANDLE_SLACK)
            << "after round " << round << ": " << figures_text(figures[round]) << " against "
            << figures_text(warm) << " after the warm-up (all: " << all << ")";
        EXPECT_LE(figures[round].private_mb, warm.private_mb + MEMORY_SLACK_MB)
            << "after round " << round << ": " << figures_text(figures[round]) << " against "
            << figures_text(warm) << " after the warm-up (all: " << all << ")";
    }
    EXPECT_LE(census->most_running.load(), 2) << "superseded scans kept running";
    std::printf("[ figures  ] %s; at most %d scans at once\n", all.c_str(),
                census->most_running.load());
}
