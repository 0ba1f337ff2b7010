// Runs a program as a child process, without a shell, and captures its output.
#pragma once

#include <string>
#include <vector>

struct ProcessResult {
    unsigned long exit_code = 0;
    std::wstring standard_output;
    std::wstring standard_error;
};

// Starts program (a full path, never searched for) with arguments (argument 0
// included), waits for it and captures both output streams without deadlock.
// Throws SystemError when the process cannot be started.
ProcessResult run_process(const std::wstring& program, const std::vector<std::wstring>& arguments);
