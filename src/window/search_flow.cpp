// Searching the services key on a worker thread and filling the table with the result.
#include "window/main_window.h"

#include "registry_data/errors.h"
#include "core/service_facts.h"
#include "core/windows_names.h"
#include "text/unicode_text.h"
#include "window/failure_text.h"

#include <chrono>
#include <memory>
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

// Says why a search left the table empty; nothing when it lists everything.
std::wstring no_match_text(const std::wstring& search_text) {
    std::wstring shown = trim_white_space(search_text);
    if (shown.empty())
        return {};
    return L"No service matches \u201C" + shown + L"\u201D.";
}

} // namespace

void RegistryServiceEditor::search_services() {
    start_search(search_var());
}

// F5: the last search again, whatever the entry holds now.
void RegistryServiceEditor::repeat_last_search() {
    start_search(last_search_text_ ? *last_search_text_ : search_var());
}

void RegistryServiceEditor::start_search(const std::wstring& text) {
    last_search_text_ = text;
    std::wstring query = to_lower_full(trim_white_space(text));
    if (GetFocus() == controls_.search_button)
        SetFocus(controls_.search_entry); // a disabled button cannot keep the keyboard
    EnableWindow(controls_.search_button, FALSE);
    log(L"Searching services registry...");
    SearchRequest request;
    request.sequence = searches_.start();
    request.query = std::move(query);
    request.windows_names = windows_names_;
    try {
        start_search_worker(std::move(request));
    } catch (...) {
        search_failed(current_failure_message());
    }
}

constexpr std::chrono::milliseconds PREVIOUS_WORKER_WAIT{500};

// The older search's result would be dropped anyway: stop its scan at the next
// service, so that quick searches never pile up scans.
void RegistryServiceEditor::start_search_worker(SearchRequest request) {
    // A search reads everything the warm-up would have read; it need not go on.
    warm_up_stop_.request_stop();
    search_stop_.request_stop();
    search_stop_ = std::stop_source();
    request.stop = search_stop_.get_token();
    request.computer = computer_;
    start_chained_worker(std::move(request));
}

// Each worker follows the one before it; when no thread can be made the
// chain is kept as it was and the caller's exception tells why.
void RegistryServiceEditor::start_chained_worker(SearchRequest request) {
    std::promise<void> ended;
    std::shared_future<void> this_one = ended.get_future().share();
    request.after = last_worker_ended_;
    std::thread(
        [window = window_](SearchRequest work, std::promise<void> worker_ended) {
            search_services_worker(window, std::move(work));
            worker_ended.set_value();
        },
        std::move(request), std::move(ended))
        .detach();
    last_worker_ended_ = std::move(this_one);
}

// One scan when the window opens, so that the first search finds the snapshot
// warm; its outcome touches neither the table nor the log.
void RegistryServiceEditor::start_warm_up_scan() {
    SearchRequest request;
    request.warm_up = true;
    request.windows_names = windows_names_;
    request.computer = computer_;
    request.stop = warm_up_stop_.get_token();
    try {
        start_chained_worker(std::move(request));
    } catch (...) {
        // Without a thread the first search simply reads everything.
    }
}

void RegistryServiceEditor::show_all_services() {
    set_search_var(L"");
    search_services();
}

// Runs on the worker thread. Its only contact with the window is the one
// posted outcome; the window decides there whether it still wants it.
void RegistryServiceEditor::search_services_worker(HWND window, SearchRequest request) {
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

void RegistryServiceEditor::handle_search_outcome(LPARAM lparam) {
    std::unique_ptr<SearchOutcome> outcome(reinterpret_cast<SearchOutcome*>(lparam));
    if (!outcome)
        return;
    // The warm-up, or an older search that finished late: the newest one's result decides.
    if (outcome->warm_up || !searches_.fills_table(outcome->sequence))
        return;
    if (outcome->failure)
        search_failed(*outcome->failure);
    else
        populate_results(outcome->matches, outcome->states);
}

// Workers still running when the window goes are asked to stop; outcomes
// still queued are freed here, since nobody else will take them.
void RegistryServiceEditor::discard_queued_search_outcomes() {
    search_stop_.request_stop();
    warm_up_stop_.request_stop();
    MSG message;
    while (PeekMessageW(&message, window_, WM_SEARCH_OUTCOME, WM_SEARCH_OUTCOME, PM_REMOVE))
        std::unique_ptr<SearchOutcome> unwanted(reinterpret_cast<SearchOutcome*>(message.lParam));
}

void RegistryServiceEditor::populate_results(
    const std::vector<ServiceMatch>& matches,
    const std::vector<std::optional<unsigned long>>& states) {
    found_.replace(matches, states);
    list_found_services();
    EnableWindow(controls_.search_button, TRUE);
    log(L"Found " + std::to_wstring(matches.size()) + L" matching service entries.");
    if (!windows_names_ && !reference_names_told_ && any_display_name_is_reference(matches)) {
        reference_names_told_ = true;
        log(REFERENCE_NAMES_LINE);
    }
    if (filter_ != ServiceFilter{})
        log(shown_count_line(tree_.rows().size(), found_.size(), filter_));
    apply_sort();
}

void RegistryServiceEditor::show_only(const ServiceFilter& filter) {
    filter_ = filter;
    list_found_services();
    log(shown_count_line(tree_.rows().size(), found_.size(), filter_));
    apply_sort();
}

void RegistryServiceEditor::list_found_services() {
    ShownRows shown = found_.rows_passing(filter_, windows_names_);
    if (found_.size() == 0)
        tree_.set_empty_text(no_match_text(last_search_text_.value_or(L"")));
    else if (shown.cells.empty())
        tree_.set_empty_text(nothing_shown_text(found_.size(), filter_));
    else
        tree_.set_empty_text(L"");
    tree_.replace_rows(std::move(shown.cells), std::move(shown.descriptions));
    // What the manager said last, at once; a read for the new rows follows.
    manager_cells_.fill(tree_, [this](const std::wstring& key) { return found_.find(key); });
    read_manager_cells_now();
    tree_.stretch_last_column(dpi_); // a vertical scroll bar may have come or gone
    update_status_bar();
}

void RegistryServiceEditor::show_windows_names(bool on) {
    windows_names_ = on;
    repeat_last_search(); // what the search finds changes with the choice
}

void RegistryServiceEditor::search_failed(const std::wstring& message) {
    EnableWindow(controls_.search_button, TRUE);
    log(L"Search failed: " + message);
    show_error(L"Search failed", message);
}
