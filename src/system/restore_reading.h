// A chosen restore file read, checked and compared with its key now, as one
// piece of work that touches no window, so that the window can run it off
// its own thread: a large file takes a while to read and compare.
#pragma once

#include "core/computer.h"

#include "core/change_plan.h"

#include <string>

struct RestoreReading {
    // Not empty: the file cannot be restored, and this says why.
    std::wstring refusal;
    // Otherwise: the runner's plan, the preview's text included.
    ChangePlan plan;
};

// Throws FileTooLarge beyond RESTORE_FILE_MAX_BYTES (before a byte is read),
// AppError when the file cannot be read or is no .reg text, and SystemError
// when the key's values cannot be read through the computer.
RestoreReading read_restore_file(const std::wstring& file, Computer& computer);
