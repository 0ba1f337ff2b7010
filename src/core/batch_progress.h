// How far a batch has come, told to the person while it runs: the runner
// tells each step before it is taken, and a front end shows it as often as
// it likes ("Writing 800 of 3,000…").
#pragma once

#include <cstddef>
#include <string>

enum class BatchStep { backing_up, writing };

struct BatchProgress {
    BatchStep step = BatchStep::writing;
    std::size_t done = 0;  // keys backed up or values written so far
    std::size_t total = 0; // of all the batch backs up or writes
};

// "Backing up 1,200 of 3,000…", "Writing 800 of 3,000…".
std::wstring batch_progress_text(const BatchProgress& progress);

// The log line of a batch the person cancelled.
std::wstring batch_cancelled_text(std::size_t written, std::size_t total);
