// Handles a search: starting it, and filling the table with its result.
#include "window/main_window.h"

#include "registry_data/errors.h"
#include "core/service_facts.h"
#include "core/windows_names.h"
#include "text/unicode_text.h"
#include "window/failure_text.h"

#include <chrono>
#include <memory>
#include <thread>

void RegistryServiceEditor::search_services() {
    start_search(search_var());
}

// F5: the last search again, whatever the entry holds now.
void RegistryServiceEditor::repeat_last_search() {
    const std::optional<std::wstring>& last = workspace_.last_search_text();
    start_search(last ? *last : search_var());
}

void RegistryServiceEditor::start_search(const std::wstring& text) {
    SearchStart search = workspace_.start_search(text);
    if (GetFocus() == controls_.search_button)
        SetFocus(controls_.search_entry); // a disabled button cannot keep the keyboard
    EnableWindow(controls_.search_button, FALSE);
    log(L"Searching services registry...");
    SearchRequest request;
    request.sequence = search.sequence;
    request.query = std::move(search.query);
    request.windows_names = search.windows_names;
    request.computer = workspace_.shared_computer();
    try {
        search_workers_.start_search(window_, std::move(request));
    } catch (...) {
        search_failed(current_failure_message());
    }
}

// One scan when the window opens, so that the first search finds the snapshot warm.
void RegistryServiceEditor::start_warm_up_scan() {
    SearchRequest request;
    request.windows_names = workspace_.windows_names();
    request.computer = workspace_.shared_computer();
    search_workers_.start_warm_up(window_, std::move(request));
}

void RegistryServiceEditor::show_all_services() {
    set_search_var(L"");
    search_services();
}

void RegistryServiceEditor::handle_search_outcome(LPARAM lparam) {
    std::unique_ptr<SearchOutcome> outcome = SearchWorkers::take_outcome(lparam);
    if (!outcome)
        return;
    // The warm-up, or an older search that finished late: the newest one's result decides.
    if (outcome->warm_up || !workspace_.fills_table(outcome->sequence))
        return;
    if (outcome->failure)
        search_failed(*outcome->failure);
    else
        populate_results(outcome->matches, outcome->states);
}

void RegistryServiceEditor::populate_results(
    const std::vector<ServiceMatch>& matches,
    const std::vector<std::optional<unsigned long>>& states) {
    const std::vector<std::wstring> lines = workspace_.take_found(matches, states);
    table_view_.list(dpi_);
    EnableWindow(controls_.search_button, TRUE);
    for (const std::wstring& line : lines)
        log(line);
    table_view_.apply_sort();
}

void RegistryServiceEditor::show_only(const ServiceFilter& filter) {
    workspace_.set_filter(filter);
    table_view_.list(dpi_);
    log(workspace_.shown_count_line(tree().rows().size()));
    table_view_.apply_sort();
}

void RegistryServiceEditor::show_windows_names(bool on) {
    workspace_.set_windows_names(on);
    repeat_last_search(); // what the search finds changes with the choice
}

void RegistryServiceEditor::search_failed(const std::wstring& message) {
    EnableWindow(controls_.search_button, TRUE);
    log(L"Search failed: " + message);
    show_error(L"Search failed", message);
}
