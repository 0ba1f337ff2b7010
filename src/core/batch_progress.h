// How far a batch has come, told to the person while it runs: the runner
// tells each step before it is taken, and a front end shows it as often as
// it likes ("Writing 800 of 3,000…").
#pragma once

#include <cstddef>
#include <string>

// The steps in the order a batch takes them. Only the backups and the writes
// are counted one by one; the others are each one long call (the save of
// every service's start type, one read of every value, one question to the
// Service Control Manager, the front end's update of what changed), told as
// they begin so that the person sees which one runs.
enum class BatchStep {
    saving_start_types, // the untouched start types, before the first change only
    backing_up,
    reading_again,  // every value read again, to see what changed since the confirmation
    writing,        // each value written and read back
    reading_states, // what the manager runs now, for the lines in the log
    showing_changes // the front end shows every changed value
};

struct BatchProgress {
    BatchStep step = BatchStep::writing;
    std::size_t done = 0;  // keys backed up or values written so far
    std::size_t total = 0; // of all the batch backs up or writes
};

// "Backing up 1,200 of 3,000…", "Writing 800 of 3,000…"; the uncounted steps
// with their total: "Reading 3,000 values again…".
std::wstring batch_progress_text(const BatchProgress& progress);

// The step's name for a line of its own beside the counts: "Reading the
// values again".
std::wstring batch_step_name(BatchStep step);

// Whether the step counts its work one by one (and so has a text of counts).
bool is_counted_step(BatchStep step);

// The log line of a batch the person cancelled.
std::wstring batch_cancelled_text(std::size_t written, std::size_t total);
