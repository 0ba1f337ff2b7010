// Runs a program as a child process, without a shell, and captures its output.
// The child and everything it starts run in one job that is ended as a whole,
// so a tool that hangs, floods its output or leaves a child behind can neither
// freeze the caller nor fill its memory.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// How long the reg tool may run before it is stopped.
inline constexpr std::chrono::seconds REG_TOOL_TIME_LIMIT{60};
// Output kept of each stream; the rest is read and dropped so the child never blocks.
inline constexpr size_t MAX_KEPT_OUTPUT_BYTES = 64 * 1024;

// Waits up to `milliseconds` for `process` to end; true when it has. The window
// passes one that keeps painting meanwhile; the core never knows about windows.
using ProcessWaiter = std::function<bool(HANDLE process, DWORD milliseconds)>;

// WaitForSingleObject: blocks the calling thread.
bool wait_blocking(HANDLE process, DWORD milliseconds);

struct ProcessLimits {
    std::chrono::milliseconds time_limit = REG_TOOL_TIME_LIMIT;
    size_t max_output_bytes = MAX_KEPT_OUTPUT_BYTES;
    ProcessWaiter wait = wait_blocking;
};

struct ProcessResult {
    unsigned long exit_code = 0;
    std::wstring standard_output;
    std::wstring standard_error;
    bool output_cut = false; // a stream wrote more than max_output_bytes
};

// A child that did not end within its time limit; its whole tree has been ended.
class ProcessTimeout : public std::exception {
  public:
    const char* what() const noexcept override { return "process time limit"; }
};

// Starts program (a full path, never searched for) with arguments (argument 0
// included), waits for it within the limits and captures both output streams.
// Throws SystemError when the process cannot be started, ProcessTimeout when
// it outlives the time limit.
ProcessResult run_process(const std::wstring& program, const std::vector<std::wstring>& arguments,
                          const ProcessLimits& limits = {});

// "60 seconds", "1.5 seconds": the limit as a message names it.
std::wstring time_limit_text(std::chrono::milliseconds limit);
