#include "support/console_program.h"

#include "registry_data/command_line.h"

#include <windows.h>

#include <stdexcept>
#include <thread>
#include <utility>

namespace {

struct Handle {
    HANDLE value = nullptr;
    ~Handle() {
        if (value && value != INVALID_HANDLE_VALUE)
            CloseHandle(value);
    }
};

void make_pipe(Handle& read_end, Handle& write_end, bool child_reads) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!CreatePipe(&read_end.value, &write_end.value, &inherit, 0))
        throw std::runtime_error("CreatePipe failed");
    // Only the child's end is inherited.
    SetHandleInformation(child_reads ? write_end.value : read_end.value, HANDLE_FLAG_INHERIT, 0);
}

void drain(HANDLE pipe, std::string& into) {
    char buffer[8192];
    DWORD read = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0)
        into.append(buffer, read);
}

} // namespace

std::wstring console_program_path() {
    wchar_t self[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    return path.substr(0, path.find_last_of(L'\\') + 1) + L"dorvanel.exe";
}

ConsoleRun run_console_program(const std::vector<std::wstring>& arguments, ConsoleInput input,
                               unsigned long time_limit_ms, ConsoleOutput output,
                               const std::function<bool()>& kill_when) {
    Handle out_read, out_write, err_read, err_write, in_read, in_write;
    make_pipe(out_read, out_write, false);
    if (output == ConsoleOutput::reader_gone)
        CloseHandle(std::exchange(out_read.value, nullptr));
    make_pipe(err_read, err_write, false);
    if (input == ConsoleInput::silent_pipe) {
        make_pipe(in_read, in_write, true);
    } else {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        in_read.value = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherit, OPEN_EXISTING, 0, nullptr);
    }
    std::vector<std::wstring> words{console_program_path()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::wstring command_line = build_command_line(words);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_read.value;
    startup.hStdOutput = out_write.value;
    startup.hStdError = err_write.value;
    if (startup.hStdInput == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open NUL for the program's input");
    PROCESS_INFORMATION process{};
    // Wine now and then fails a process start with ERROR_INTERNAL_ERROR while
    // its server is busy; a second try a moment later starts it.
    DWORD start_error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (CreateProcessW(words.front().c_str(), command_line.data(), nullptr, nullptr, TRUE,
                           CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process)) {
            start_error = ERROR_SUCCESS;
            break;
        }
        start_error = GetLastError();
        if (start_error != ERROR_INTERNAL_ERROR)
            break;
        Sleep(200);
    }
    if (start_error != ERROR_SUCCESS)
        throw std::runtime_error("cannot start dorvanel.exe: error " + std::to_string(start_error));
    Handle process_handle{process.hProcess};
    CloseHandle(process.hThread);
    // The child holds its own copies now; ours must go for the reads to end.
    CloseHandle(std::exchange(out_write.value, nullptr));
    CloseHandle(std::exchange(err_write.value, nullptr));
    ConsoleRun run;
    std::thread out_reader;
    if (out_read.value)
        out_reader = std::thread(drain, out_read.value, std::ref(run.out));
    std::thread err_reader(drain, err_read.value, std::ref(run.err));
    // A kill as a power loss or Task Manager makes it: the moment the
    // condition holds (looked at between short waits for the end).
    if (kill_when) {
        const ULONGLONG until = GetTickCount64() + time_limit_ms;
        while (WaitForSingleObject(process.hProcess, 2) == WAIT_TIMEOUT &&
               GetTickCount64() < until) {
            if (kill_when()) {
                run.killed = TerminateProcess(process.hProcess, 98) != 0;
                break;
            }
        }
    }
    if (WaitForSingleObject(process.hProcess, time_limit_ms) != WAIT_OBJECT_0) {
        run.timed_out = true;
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    if (out_reader.joinable())
        out_reader.join();
    err_reader.join();
    GetExitCodeProcess(process.hProcess, &run.exit_code);
    return run;
}

std::string utf8(const std::wstring& text) {
    if (text.empty())
        return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}
