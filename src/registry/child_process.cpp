#include "registry/child_process.h"

#include "registry/command_line.h"
#include "registry/errors.h"
#include "registry/system_error.h"

#include <windows.h>

#include <cstdint>
#include <future>
#include <utility>

namespace {

// Move-only owner of a kernel handle (process, thread, pipe end).
class unique_handle {
  public:
    unique_handle() = default;
    explicit unique_handle(HANDLE handle) noexcept : handle_(handle) {}
    unique_handle(unique_handle&& other) noexcept
        : handle_(std::exchange(other.handle_, nullptr)) {}
    unique_handle& operator=(unique_handle&& other) noexcept {
        if (this != &other)
            reset(std::exchange(other.handle_, nullptr));
        return *this;
    }
    unique_handle(const unique_handle&) = delete;
    unique_handle& operator=(const unique_handle&) = delete;
    ~unique_handle() { reset(); }

    HANDLE get() const noexcept { return handle_; }
    void reset(HANDLE handle = nullptr) noexcept {
        if (handle_ && handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
        handle_ = handle;
    }

  private:
    HANDLE handle_ = nullptr;
};

[[noreturn]] void throw_last_error(const std::wstring& context) {
    throw_system_error(GetLastError(), context);
}

struct Pipe {
    unique_handle read_end;
    unique_handle write_end;
};

// A pipe whose end for the child (the write end when the child writes) can be
// inherited, while this process's end never leaks into the child.
Pipe create_pipe(bool child_writes) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inheritable, 0))
        throw_last_error(L"Could not create a pipe");
    Pipe pipe{unique_handle(read_end), unique_handle(write_end)};
    HANDLE parent_end = child_writes ? read_end : write_end;
    if (!SetHandleInformation(parent_end, HANDLE_FLAG_INHERIT, 0))
        throw_last_error(L"Could not set up a pipe");
    return pipe;
}

std::string read_until_closed(HANDLE pipe) {
    std::string bytes;
    char chunk[4096];
    DWORD count = 0;
    // Ends when the child (and everything that inherited the write end) has closed it.
    while (ReadFile(pipe, chunk, sizeof(chunk), &count, nullptr) && count > 0)
        bytes.append(chunk, count);
    return bytes;
}

bool looks_like_utf16le(const std::string& bytes) {
    if (bytes.size() < 2 || bytes.size() % 2 != 0)
        return false;
    // Text in a single- or double-byte code page never holds a NUL byte, while
    // UTF-16 text has one in the high byte of every blank, digit, Latin letter
    // and line break.
    for (size_t i = 1; i < bytes.size(); i += 2)
        if (bytes[i] == 0)
            return true;
    return false;
}

std::wstring decode_utf16le(const std::string& bytes, size_t start) {
    std::wstring text;
    text.reserve((bytes.size() - start) / 2);
    for (size_t i = start; i + 1 < bytes.size(); i += 2) {
        auto low = static_cast<std::uint8_t>(bytes[i]);
        auto high = static_cast<std::uint8_t>(bytes[i + 1]);
        text += static_cast<wchar_t>(low | (high << 8));
    }
    return text;
}

std::wstring decode_oem(const std::string& bytes) {
    if (bytes.empty())
        return {};
    int size = static_cast<int>(bytes.size());
    int length = MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), size, nullptr, 0);
    std::wstring text(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), size, text.data(), length);
    return text;
}

// Console tools write the OEM code page into a pipe; some write UTF-16 instead.
std::wstring decode_tool_output(const std::string& bytes) {
    bool has_bom = bytes.size() >= 2 && static_cast<std::uint8_t>(bytes[0]) == 0xFF &&
                   static_cast<std::uint8_t>(bytes[1]) == 0xFE;
    if (has_bom)
        return decode_utf16le(bytes, 2);
    if (looks_like_utf16le(bytes))
        return decode_utf16le(bytes, 0);
    return decode_oem(bytes);
}

struct StartedProcess {
    unique_handle process;
    unique_handle output;
    unique_handle error;
};

StartedProcess start_process(const std::wstring& program,
                             const std::vector<std::wstring>& arguments) {
    Pipe input = create_pipe(false);
    Pipe output = create_pipe(true);
    Pipe error = create_pipe(true);
    input.write_end.reset(); // the child reads end of input at once

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.read_end.get();
    startup.hStdOutput = output.write_end.get();
    startup.hStdError = error.write_end.get();

    std::wstring command_line = build_command_line(arguments); // CreateProcessW may write to it
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info))
        throw_last_error(L"Could not start " + program);
    unique_handle thread(info.hThread);
    // The child's ends close here, so the reads below end when the child's do.
    return StartedProcess{unique_handle(info.hProcess), std::move(output.read_end),
                          std::move(error.read_end)};
}

} // namespace

ProcessResult run_process(const std::wstring& program, const std::vector<std::wstring>& arguments) {
    StartedProcess child = start_process(program, arguments);

    // Both streams drain at once, so a child that fills one pipe never waits on us.
    HANDLE error_pipe = child.error.get();
    auto error_reader =
        std::async(std::launch::async, [error_pipe] { return read_until_closed(error_pipe); });
    std::string output_bytes = read_until_closed(child.output.get());
    std::string error_bytes = error_reader.get();

    WaitForSingleObject(child.process.get(), INFINITE);
    DWORD exit_code = 0;
    if (!GetExitCodeProcess(child.process.get(), &exit_code))
        throw_last_error(L"Could not read the exit code of " + program);

    ProcessResult result;
    result.exit_code = exit_code;
    result.standard_output = decode_tool_output(output_bytes);
    result.standard_error = decode_tool_output(error_bytes);
    return result;
}
