#include "core/batch_progress.h"

#include "text/counted_noun.h"

std::wstring batch_progress_text(const BatchProgress& progress) {
    const std::wstring total = grouped_number(progress.total);
    const std::wstring counts = grouped_number(progress.done) + L" of " + total + L"\u2026";
    switch (progress.step) {
    case BatchStep::saving_start_types:
        return L"Saving every service's start type before the first change\u2026";
    case BatchStep::backing_up:
        return L"Backing up " + counts;
    case BatchStep::reading_again:
        return L"Reading " + total + L" values again\u2026";
    case BatchStep::writing:
        return L"Writing " + counts;
    case BatchStep::reading_states:
        return L"Reading the state of " + total + L" services\u2026";
    case BatchStep::showing_changes:
        return L"Showing " + total + L" changed values\u2026";
    }
    return counts;
}

std::wstring batch_step_name(BatchStep step) {
    switch (step) {
    case BatchStep::saving_start_types:
        return L"Saving the start types";
    case BatchStep::backing_up:
        return L"Backing up";
    case BatchStep::reading_again:
        return L"Reading the values again";
    case BatchStep::writing:
        return L"Writing and reading back";
    case BatchStep::reading_states:
        return L"Reading the services' states";
    case BatchStep::showing_changes:
        return L"Showing the changes";
    }
    return L"";
}

bool is_counted_step(BatchStep step) {
    return step == BatchStep::backing_up || step == BatchStep::writing;
}

std::wstring batch_cancelled_text(std::size_t written, std::size_t total) {
    return L"Cancelled: " + grouped_number(written) + L" of " + grouped_number(total) +
           L" written; the rest were left as they are.";
}
