// Runs the built dorvanel.exe as a child process, as a script would: its
// standard output and error captured as bytes, its input either the NUL
// device or a pipe that stays open and silent (a program that read it would
// wait for ever; the run's time limit turns that into a failure).
#pragma once

#include <functional>
#include <string>
#include <vector>

enum class ConsoleInput { nul_device, silent_pipe };
// Standard output captured, or a pipe whose reader is gone before the program
// starts (every write to it fails).
enum class ConsoleOutput { captured, reader_gone };

struct ConsoleRun {
    unsigned long exit_code = 0;
    std::string out; // bytes as written
    std::string err;
    bool timed_out = false;
    bool killed = false; // ended by TerminateProcess when kill_when held
};

// dorvanel.exe beside the running test program.
std::wstring console_program_path();
ConsoleRun run_console_program(const std::vector<std::wstring>& arguments,
                               ConsoleInput input = ConsoleInput::nul_device,
                               unsigned long time_limit_ms = 30000,
                               ConsoleOutput output = ConsoleOutput::captured,
                               const std::function<bool()>& kill_when = {});
// UTF-8 of UTF-16 text, for comparing with captured output.
std::string utf8(const std::wstring& text);
