// Handles the search's worker threads: the scan off the window's thread, the
// chain that keeps superseded scans from piling up, and the one posted outcome.
#include "window/search_workers.h"

#include "core/service_facts.h"
#include "core/windows_names.h"
#include "registry_data/errors.h"
#include "window/failure_text.h"

#include <chrono>
#include <thread>

namespace {

// On success the window owns the outcome; otherwise it stays with the caller.
bool post_search_outcome(HWND window, std::unique_ptr<SearchOutcome>& outcome) {
    if (!PostMessageW(window, WM_SEARCH_OUTCOME, 0, reinterpret_cast<LPARAM>(outcome.get())))
        return false;
    outcome.release();
    return true;
}

std::unique_ptr<SearchOutcome> failed_outcome(std::uint64_t sequence, std::wstring message) {
    auto outcome = std::make_unique<SearchOutcome>();
    outcome->sequence = sequence;
    outcome->failure = std::move(message);
    return outcome;
}

// One enumeration of the SCM for the whole result; a failure there leaves
// the column empty, the search stands.
std::vector<std::optional<unsigned long>> service_states(Computer& computer,
                                                         const std::vector<ServiceMatch>& matches) {
    std::vector<std::optional<unsigned long>> words(matches.size());
    try {
        const RegistryNameMap<unsigned long> states = computer.all_service_states();
        for (size_t index = 0; index < matches.size(); ++index)
            if (auto found = states.find(matches[index].key); found != states.end())
                words[index] = found->second;
    } catch (const AppError&) {
        // The Status column stays empty; the search itself stands.
    }
    return words;
}

// Null when the search was superseded (or the window closed) before it ended:
// nobody wants its result.
std::unique_ptr<SearchOutcome> run_scan(const SearchRequest& request) {
    auto outcome = std::make_unique<SearchOutcome>();
    outcome->sequence = request.sequence;
    outcome->warm_up = request.warm_up;
    if (request.warm_up) {
        request.computer->warm_up_service_listing(request.stop);
        // With Windows' names chosen, each reference is resolved here once,
        // not in the first search.
        if (request.windows_names) {
            try {
                (void)find_services_by_either_text(*request.computer, L"", request.stop);
            } catch (const AppError&) {
                // The first search tells what fails.
            }
        }
        return nullptr;
    }
    try {
        std::optional<std::vector<ServiceMatch>> matches =
            request.windows_names
                ? find_services_by_either_text(*request.computer, request.query, request.stop)
                : request.computer->find_services(request.query, request.stop);
        if (!matches)
            return nullptr;
        outcome->matches = std::move(*matches);
    } catch (...) {
        if (request.stop.stop_requested())
            return nullptr;
        return failed_outcome(request.sequence, current_failure_message());
    }
    if (request.stop.stop_requested())
        return nullptr;
    outcome->states = service_states(*request.computer, outcome->matches);
    return outcome;
}

constexpr std::chrono::milliseconds PREVIOUS_WORKER_WAIT{500};

// Runs on the worker thread. Its only contact with the window is the one
// posted outcome; the window decides there whether it still wants it.
void search_services_worker(HWND window, SearchRequest request) {
    // A superseded scan stops at its next service, well within this; one that
    // hangs in a registry call must not hold the newest search up for long.
    if (request.after.valid())
        request.after.wait_for(PREVIOUS_WORKER_WAIT);
    try {
        std::unique_ptr<SearchOutcome> outcome = run_scan(request);
        if (!outcome || post_search_outcome(window, outcome))
            return;
        auto failure = failed_outcome(request.sequence, windows_error_message(GetLastError()));
        failure->warm_up = request.warm_up;
        post_search_outcome(window, failure);
    } catch (...) {
        // Out of memory on the worker: nothing can be handed over.
    }
}

} // namespace

void SearchWorkers::start_search(HWND window, SearchRequest request) {
    // A search reads everything the warm-up would have read; it need not go on.
    warm_up_stop_.request_stop();
    search_stop_.request_stop();
    search_stop_ = std::stop_source();
    request.stop = search_stop_.get_token();
    start_chained(window, std::move(request));
}

// Its outcome touches neither the table nor the log.
void SearchWorkers::start_warm_up(HWND window, SearchRequest request) noexcept {
    request.warm_up = true;
    request.stop = warm_up_stop_.get_token();
    try {
        start_chained(window, std::move(request));
    } catch (...) {
        // Without a thread the first search simply reads everything.
    }
}

void SearchWorkers::start_chained(HWND window, SearchRequest request) {
    std::promise<void> ended;
    std::shared_future<void> this_one = ended.get_future().share();
    request.after = last_worker_ended_;
    std::thread(
        [window](SearchRequest work, std::promise<void> worker_ended) {
            search_services_worker(window, std::move(work));
            worker_ended.set_value();
        },
        std::move(request), std::move(ended))
        .detach();
    last_worker_ended_ = std::move(this_one);
}

std::unique_ptr<SearchOutcome> SearchWorkers::take_outcome(LPARAM lparam) noexcept {
    return std::unique_ptr<SearchOutcome>(reinterpret_cast<SearchOutcome*>(lparam));
}

void SearchWorkers::stop_and_discard_queued(HWND window) {
    search_stop_.request_stop();
    warm_up_stop_.request_stop();
    MSG message;
    while (PeekMessageW(&message, window, WM_SEARCH_OUTCOME, WM_SEARCH_OUTCOME, PM_REMOVE))
        std::unique_ptr<SearchOutcome> unwanted(reinterpret_cast<SearchOutcome*>(message.lParam));
}
