#include "system/child_process.h"

#include "handles/unique_resource.h"
#include "registry_data/command_line.h"
#include "registry_data/errors.h"
#include "system/system_error.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

namespace {

[[noreturn]] void throw_last_error(const std::wstring& context) {
    throw_system_error(GetLastError(), context);
}

struct Pipe {
    unique_kernel_handle read_end;
    unique_kernel_handle write_end;
};

// A pipe whose end for the child (the write end when the child writes) can be
// inherited, while this process's end never leaks into the child.
Pipe create_pipe(bool child_writes) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inheritable, 0))
        throw_last_error(L"Could not create a pipe");
    Pipe pipe{unique_kernel_handle(read_end), unique_kernel_handle(write_end)};
    HANDLE parent_end = child_writes ? read_end : write_end;
    if (!SetHandleInformation(parent_end, HANDLE_FLAG_INHERIT, 0))
        throw_last_error(L"Could not set up a pipe");
    return pipe;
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

// Drains one pipe on a thread of its own until the pipe closes or the read is
// cancelled, keeping at most max_bytes. The thread shares the capture, so a
// reader that cannot be stopped (a pipe held open outside the job) is left to
// end on its own without touching freed memory.
class StreamReader {
  public:
    StreamReader(unique_kernel_handle pipe, size_t max_bytes)
        : capture_(std::make_shared<Capture>(std::move(pipe), max_bytes)) {
        auto* shared = new std::shared_ptr<Capture>(capture_);
        thread_.reset(CreateThread(nullptr, 0, &StreamReader::drain, shared, 0, nullptr));
        if (!thread_.get()) {
            delete shared;
            throw_last_error(L"Could not start reading the output of a program");
        }
    }
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;
    ~StreamReader() { finish(); }

    // Waits a little for the end of the stream, then cancels the read: once the
    // child has ended, whatever still holds the pipe is not waited for.
    void finish() {
        if (!thread_.get())
            return;
        if (WaitForSingleObject(thread_.get(), READ_GRACE_MILLISECONDS) != WAIT_OBJECT_0) {
            CancelSynchronousIo(thread_.get());
            WaitForSingleObject(thread_.get(), READ_GRACE_MILLISECONDS);
        }
        thread_.reset();
    }

    std::string kept() const {
        std::lock_guard lock(capture_->mutex);
        return capture_->kept;
    }
    bool cut() const {
        std::lock_guard lock(capture_->mutex);
        return capture_->cut;
    }

  private:
    static constexpr DWORD READ_GRACE_MILLISECONDS = 1000;

    struct Capture {
        Capture(unique_kernel_handle read_end, size_t limit)
            : pipe(std::move(read_end)), max_bytes(limit) {}
        unique_kernel_handle pipe;
        size_t max_bytes;
        std::mutex mutex;
        std::string kept;
        bool cut = false;
    };

    static DWORD WINAPI drain(void* parameter) {
        std::shared_ptr<Capture> capture =
            std::move(*static_cast<std::shared_ptr<Capture>*>(parameter));
        delete static_cast<std::shared_ptr<Capture>*>(parameter);
        // No exception may leave a thread's entry: one that stops the reading
        // (out of memory) leaves what was kept so far, and the pipe closed.
        try {
            keep_until_end(*capture);
        } catch (...) {
            // The run's result shows the output as far as it was kept; a
            // child still writing then meets a closed pipe, not a full one.
        }
        capture->pipe.reset();
        return 0;
    }

    static void keep_until_end(Capture& capture) {
        char chunk[4096];
        DWORD count = 0;
        while (ReadFile(capture.pipe.get(), chunk, sizeof(chunk), &count, nullptr) && count > 0) {
            std::lock_guard lock(capture.mutex);
            size_t room = capture.max_bytes - capture.kept.size();
            capture.kept.append(chunk, std::min<size_t>(room, count));
            if (count > room)
                capture.cut = true;
        }
    }

    std::shared_ptr<Capture> capture_;
    unique_kernel_handle thread_;
};

// A job whose processes all end when its last handle closes.
unique_kernel_handle create_kill_on_close_job() {
    unique_kernel_handle job(CreateJobObjectW(nullptr, nullptr));
    if (!job.get())
        throw_last_error(L"Could not create a job object");
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                 sizeof(limits)))
        throw_last_error(L"Could not set up a job object");
    return job;
}

struct StartedProcess {
    unique_kernel_handle job; // declared first: closed last, after the process handle
    unique_kernel_handle process;
    unique_kernel_handle output;
    unique_kernel_handle error;
};

StartedProcess start_process(const std::wstring& program,
                             const std::vector<std::wstring>& arguments) {
    unique_kernel_handle job = create_kill_on_close_job();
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
    // Suspended until it is in the job, so nothing it starts can escape the job.
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup, &info))
        throw_last_error(L"Could not start " + program);
    unique_kernel_handle thread(info.hThread);
    unique_kernel_handle process(info.hProcess);
    if (!AssignProcessToJobObject(job.get(), process.get())) {
        DWORD code = GetLastError();
        TerminateProcess(process.get(), 1);
        throw_system_error(code, L"Could not start " + program + L" in a job object");
    }
    ResumeThread(thread.get());
    // The child's ends close here, so the reads end when the child's do.
    return StartedProcess{std::move(job), std::move(process), std::move(output.read_end),
                          std::move(error.read_end)};
}

// True when the process ended within the limit; the waiter may return early.
bool wait_within(HANDLE process, const ProcessLimits& limits) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(limits.time_limit.count());
    for (;;) {
        ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
        DWORD remaining = static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, INFINITE - 1));
        if (limits.wait(process, remaining))
            return true;
    }
}

} // namespace

bool wait_blocking(HANDLE process, DWORD milliseconds) {
    return WaitForSingleObject(process, milliseconds) == WAIT_OBJECT_0;
}

ProcessResult run_process(const std::wstring& program, const std::vector<std::wstring>& arguments,
                          const ProcessLimits& limits) {
    StartedProcess child = start_process(program, arguments);
    // Both streams drain at once, so a child that fills one pipe never waits on us.
    StreamReader output(std::move(child.output), limits.max_output_bytes);
    StreamReader error(std::move(child.error), limits.max_output_bytes);

    bool ended = wait_within(child.process.get(), limits);
    // Ends the child (on time-out) and anything it left behind holding the pipes.
    TerminateJobObject(child.job.get(), 1);
    if (!ended)
        throw ProcessTimeout();
    output.finish();
    error.finish();

    DWORD exit_code = 0;
    if (!GetExitCodeProcess(child.process.get(), &exit_code))
        throw_last_error(L"Could not read the exit code of " + program);
    ProcessResult result;
    result.exit_code = exit_code;
    result.standard_output = decode_tool_output(output.kept());
    result.standard_error = decode_tool_output(error.kept());
    result.output_cut = output.cut() || error.cut();
    return result;
}

std::wstring time_limit_text(std::chrono::milliseconds limit) {
    if (limit.count() % 1000 != 0)
        return std::to_wstring(limit.count()) + L" milliseconds";
    long long seconds = limit.count() / 1000;
    return std::to_wstring(seconds) + (seconds == 1 ? L" second" : L" seconds");
}
