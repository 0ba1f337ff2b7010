// Standard output and standard error of the console program. On a console,
// text goes through WriteConsoleW, so every character shows whatever the
// console's code page; redirected (a file, a pipe), it is written as UTF-8.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

class ConsoleStream {
  public:
    explicit ConsoleStream(DWORD standard_handle);
    ConsoleStream(const ConsoleStream&) = delete;
    ConsoleStream& operator=(const ConsoleStream&) = delete;

    bool is_console() const noexcept { return console_; }
    // The first write that did not reach the handle (a closed or missing
    // stream, a reader gone): its system error code; nothing while all did.
    // Later writes are not tried: what follows a lost piece is worth nothing.
    std::optional<DWORD> failure() const noexcept { return failure_; }
    void write(std::wstring_view text);
    // Text already in UTF-8 (JSON).
    void write_utf8(std::string_view text);

  private:
    void write_bytes(std::string_view bytes);
    void fail(DWORD code) { failure_ = code == ERROR_SUCCESS ? ERROR_WRITE_FAULT : code; }
    HANDLE handle_;
    bool console_;
    std::optional<DWORD> failure_;
};

// Whether standard input is a console that a person can answer on.
bool input_is_console();
// Reads one line typed on the console (without its line end); nothing at end of input.
std::optional<std::wstring> read_console_line();
