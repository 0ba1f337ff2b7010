// Handles the search's worker threads: each search scans on a thread of its
// own, after the one before it, and posts its one outcome to the window.
#pragma once

#include "core/computer.h"

#include <windows.h>

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// Posted by a search worker; LPARAM owns a heap SearchOutcome.
inline constexpr UINT WM_SEARCH_OUTCOME = WM_APP + 1;

// What a search worker is given: everything by value, nothing shared but the
// computer, which takes calls from any thread.
struct SearchRequest {
    std::uint64_t sequence = 0;
    bool warm_up = false; // the listing at opening: only warms the computer's memory
    std::wstring query;
    bool windows_names = false; // the query matches Windows' names too
    std::shared_ptr<Computer> computer;
    std::stop_token stop; // a newer search (or closing the window) asks the worker to stop
    // The worker started before this one (asked to stop by now): this one
    // scans once it has ended (or after a short wait), so superseded scans
    // never pile up.
    std::shared_future<void> after;
};

// The one result a search worker hands to the window: the matches, or the
// message of the failure.
struct SearchOutcome {
    std::uint64_t sequence = 0;
    bool warm_up = false;
    std::vector<ServiceMatch> matches;
    // The SCM's states of the matches, in their order; nothing for keys it does not know.
    std::vector<std::optional<unsigned long>> states;
    std::optional<std::wstring> failure;
};

class SearchWorkers {
  public:
    // Asks every older search and the warm-up to stop at their next service
    // (their results would be dropped anyway) and starts this one; throws
    // when no thread can be made.
    void start_search(HWND window, SearchRequest request);
    // One scan when the window opens, so that the first search finds the
    // snapshot warm; without a thread the first search simply reads everything.
    void start_warm_up(HWND window, SearchRequest request) noexcept;
    // WM_SEARCH_OUTCOME's LPARAM, owned.
    static std::unique_ptr<SearchOutcome> take_outcome(LPARAM lparam) noexcept;
    // The window goes: workers still running are asked to stop, and outcomes
    // still queued are freed, since nobody else will take them.
    void stop_and_discard_queued(HWND window);

  private:
    // Each worker follows the one before it; when no thread can be made the
    // chain is kept as it was and the exception tells why.
    void start_chained(HWND window, SearchRequest request);

    std::stop_source search_stop_;
    std::stop_source warm_up_stop_;
    // Ends when the newest search worker (or the warm-up) has ended.
    std::shared_future<void> last_worker_ended_;
};
