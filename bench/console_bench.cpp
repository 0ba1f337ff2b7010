// Times the console program as scripts run it, process start included:
// `dorvanel list --format csv` (and json) over the services key beside `reg query ... /s`
// over the same key, and `set-start` of many services beside one.
// Usage: console_bench [rounds] [services] [batch] [set-start-only]
// (defaults: 1, 5000, 300; a round at 5,000 services takes about four minutes
// under Wine, most of it in reg query; "set-start-only" leaves the list out)
#include "bench_support.h"

#include "system/backup_export.h"
#include "system/child_process.h"

#include <cstdlib>
#include <string>

namespace {

std::wstring console_program() {
    wchar_t self[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    return path.substr(0, path.find_last_of(L'\\') + 1) + L"dorvanel.exe";
}

ProcessLimits generous() {
    ProcessLimits limits;
    limits.time_limit = std::chrono::minutes(10);
    return limits;
}

double run_timed(const std::wstring& program, const std::vector<std::wstring>& arguments,
                 unsigned long expected_exit = 0) {
    ProcessResult result;
    double ms = time_ms([&] { result = run_process(program, arguments, generous()); });
    if (result.exit_code != expected_exit) {
        std::fprintf(stderr, "%ls exited with %lu: %ls\n", arguments[1].c_str(), result.exit_code,
                     result.standard_error.c_str());
        std::exit(1);
    }
    return ms;
}

// backups empty: --no-backup.
std::vector<std::wstring> set_start_arguments(int count, const wchar_t* to,
                                              const std::wstring& backups) {
    std::vector<std::wstring> arguments{L"dorvanel", L"set-start"};
    for (int i = 0; i < count; ++i)
        arguments.push_back(bench_service_name(i));
    for (const wchar_t* word : {L"--to", to, L"--yes", L"--force"})
        arguments.push_back(word);
    if (backups.empty())
        arguments.push_back(L"--no-backup");
    else
        arguments.insert(arguments.end(), {L"--backup-dir", backups});
    return arguments;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 1;
    const int count = argc > 2 ? std::atoi(argv[2]) : 5000;
    const int batch = argc > 3 ? std::atoi(argv[3]) : 300;
    const bool list_too = !(argc > 4 && std::string(argv[4]) == "set-start-only");
    add_bench_services(count);
    const std::wstring program = console_program();
    const std::wstring reg = system_reg_tool();

    std::vector<double> list_csv, list_json, reg_query;
    for (int round = 0; list_too && round < rounds; ++round) {
        list_csv.push_back(run_timed(program, {L"dorvanel", L"list", L"--format", L"csv"}));
        // JSON reads each service's ObjectName and Type too (UserName, ServiceType).
        list_json.push_back(run_timed(program, {L"dorvanel", L"list", L"--format", L"json"}));
        reg_query.push_back(run_timed(
            reg, {L"reg", L"query", L"HKLM\\SYSTEM\\CurrentControlSet\\Services", L"/s"}));
    }
    std::printf("%d services\n", count);
    if (list_too) {
        const double list_ms = median(list_csv);
        const double reg_ms = median(reg_query);
        std::printf("  dorvanel list --format csv  median %9.1f ms\n", list_ms);
        std::printf("  dorvanel list --format json median %9.1f ms\n", median(list_json));
        std::printf("  reg query /s                median %9.1f ms\n", reg_ms);
        std::printf("  list / reg query            %6.3fx   (target <= 0.15)\n", list_ms / reg_ms);
    }

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring backups = std::wstring(temp) + L"dorvanel-console-bench";
    CreateDirectoryW(backups.c_str(), nullptr);
    // With the backup of every key first (the default), and without.
    for (const std::wstring& folder : {backups, std::wstring()}) {
        std::vector<double> one, many;
        for (int round = 0; round < rounds; ++round) {
            // Alternate the target so that every run really writes.
            const wchar_t* to = round % 2 ? L"manual" : L"disabled";
            one.push_back(run_timed(program, set_start_arguments(1, to, folder)));
            many.push_back(run_timed(program, set_start_arguments(batch, to, folder)));
        }
        const double one_ms = median(one);
        const double many_ms = median(many);
        std::printf("set-start %s\n", folder.empty() ? "--no-backup" : "with backups");
        std::printf("  1 service                   median %9.1f ms\n", one_ms);
        std::printf("  %d services                median %9.1f ms\n", batch, many_ms);
        std::printf("  %d / 1                     %6.2fx   (target <= 5)\n", batch,
                    many_ms / one_ms);
    }
    remove_bench_services(count);
}
