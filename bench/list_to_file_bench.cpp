// Times `dorvanel list > file` beside `reg query HKLM\...\Services /s > file`:
// both programs write their output into a file, as a script that keeps a
// listing does (not a console, not a pipe read by the caller), process start
// included. Prints the medians, the sizes written and the ratio.
// Usage: list_to_file_bench [rounds] [services]   (defaults: 3, 5000)
#include "bench_support.h"

#include "registry_data/command_line.h"
#include "system/backup_export.h"

#include <cstdlib>
#include <string>

namespace {

std::wstring console_program() {
    wchar_t self[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    return path.substr(0, path.find_last_of(L'\\') + 1) + L"dorvanel.exe";
}

[[noreturn]] void fail(const std::wstring& what) {
    std::fprintf(stderr, "%ls (error %lu)\n", what.c_str(), GetLastError());
    std::exit(1);
}

struct FileRun {
    double ms = 0;
    unsigned long long bytes = 0;
};

// Starts the program with standard output going into `output` (created anew)
// and standard error into NUL, and waits for it; the time includes the start.
FileRun run_into_file(const std::wstring& program, const std::vector<std::wstring>& arguments,
                      const std::wstring& output) {
    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
    HANDLE file = CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING,
                             0, nullptr);
    if (file == INVALID_HANDLE_VALUE || nul == INVALID_HANDLE_VALUE)
        fail(L"cannot open " + output);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = file;
    startup.hStdError = nul;
    std::wstring command_line = build_command_line(arguments);
    PROCESS_INFORMATION info{};
    FileRun run;
    run.ms = time_ms([&] {
        if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                            CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info))
            fail(L"cannot start " + program);
        WaitForSingleObject(info.hProcess, INFINITE);
    });
    DWORD exit_code = 1;
    GetExitCodeProcess(info.hProcess, &exit_code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    run.bytes = static_cast<unsigned long long>(size.QuadPart);
    CloseHandle(file);
    CloseHandle(nul);
    if (exit_code != 0) {
        std::fprintf(stderr, "%ls exited with %lu\n", command_line.c_str(), exit_code);
        std::exit(1);
    }
    return run;
}

// A listing that left services out would be fast for the wrong reason.
void check_names_last_service(const std::wstring& path, const std::wstring& service) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    std::string bytes;
    char buffer[64 * 1024];
    DWORD read = 0;
    while (file != INVALID_HANDLE_VALUE && ReadFile(file, buffer, sizeof(buffer), &read, nullptr) &&
           read > 0)
        bytes.append(buffer, read);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    std::string name(service.begin(), service.end()); // ASCII
    if (bytes.find(name) == std::string::npos)
        fail(L"the listing in " + path + L" does not name " + service);
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    const int count = argc > 2 ? std::atoi(argv[2]) : 5000;
    add_bench_services(count);
    const std::wstring program = console_program();
    const std::wstring reg = system_reg_tool();
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring list_file = std::wstring(temp) + L"dorvanel-list-bench.txt";
    const std::wstring reg_file = std::wstring(temp) + L"dorvanel-reg-query-bench.txt";

    std::vector<double> list_ms, reg_ms;
    FileRun list_run, reg_run;
    for (int round = 0; round < rounds; ++round) {
        list_run = run_into_file(program, {L"dorvanel", L"list"}, list_file);
        reg_run = run_into_file(
            reg, {L"reg", L"query", L"HKLM\\SYSTEM\\CurrentControlSet\\Services", L"/s"}, reg_file);
        list_ms.push_back(list_run.ms);
        reg_ms.push_back(reg_run.ms);
        std::printf("  round %d: list %.1f ms, reg query %.1f ms\n", round + 1, list_run.ms,
                    reg_run.ms);
    }
    check_names_last_service(list_file, bench_service_name(count - 1));
    const double list_median = median(list_ms);
    const double reg_median = median(reg_ms);
    std::printf("%d services added, output into files, %d rounds\n", count, rounds);
    std::printf("  dorvanel list > file        median %9.1f ms  (%llu bytes)\n", list_median,
                list_run.bytes);
    std::printf("  reg query /s > file         median %9.1f ms  (%llu bytes)\n", reg_median,
                reg_run.bytes);
    std::printf("  list / reg query            %6.3fx   (target <= 0.15)\n",
                list_median / reg_median);
    DeleteFileW(list_file.c_str());
    DeleteFileW(reg_file.c_str());
    remove_bench_services(count);
}
