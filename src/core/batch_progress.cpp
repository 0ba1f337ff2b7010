#include "core/batch_progress.h"

#include "text/counted_noun.h"

std::wstring batch_progress_text(const BatchProgress& progress) {
    const std::wstring counts =
        grouped_number(progress.done) + L" of " + grouped_number(progress.total) + L"\u2026";
    return (progress.step == BatchStep::backing_up ? L"Backing up " : L"Writing ") + counts;
}

std::wstring batch_cancelled_text(std::size_t written, std::size_t total) {
    return L"Cancelled: " + grouped_number(written) + L" of " + grouped_number(total) +
           L" written; the rest were left as they are.";
}
