// What each further service of a `dorvanel set-start` batch costs, against
// the floor of its own Windows calls. The services are registered with the
// Service Control Manager (CreateServiceW), so that every change goes through
// ChangeServiceConfigW as on a real machine. Side by side in one run:
//   - the floor loop: one OpenSCManagerW, then per service one OpenServiceW,
//     ChangeServiceConfigW, QueryServiceConfigW and one read of Start;
//   - `dorvanel set-start` of one service and of all of them, with backups
//     and without, process start included.
// Each further service costs (all - one) / (services - 1); the goal is at
// most 1.5x the floor's cost of one service, backups included.
// Usage: manager_floor_bench [rounds] [services]   (defaults: 3, 300)
#include "bench_support.h"

#include "system/child_process.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr const wchar_t* FLOOR_PREFIX = L"DorvanelFloor";

std::wstring floor_service_name(int index) {
    wchar_t name[64];
    swprintf(name, 64, L"%ls%05d", FLOOR_PREFIX, index);
    return name;
}

std::wstring console_program() {
    wchar_t self[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    return path.substr(0, path.find_last_of(L'\\') + 1) + L"dorvanel.exe";
}

// Registered as tests register theirs (tests/support/registered_service.*);
// never started, so the program named need not exist.
void register_services(int count) {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager) {
        std::fprintf(stderr, "OpenSCManagerW failed: %lu\n", GetLastError());
        std::exit(1);
    }
    for (int i = 0; i < count; ++i) {
        const std::wstring name = floor_service_name(i);
        SC_HANDLE service = CreateServiceW(
            manager, name.c_str(), (name + L" display").c_str(), SERVICE_ALL_ACCESS,
            SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
            L"C:\\windows\\system32\\floorbench.exe", nullptr, nullptr, nullptr, nullptr, nullptr);
        if (!service && GetLastError() != ERROR_SERVICE_EXISTS) {
            std::fprintf(stderr, "CreateServiceW %ls failed: %lu\n", name.c_str(), GetLastError());
            std::exit(1);
        }
        if (service)
            CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
}

void delete_services(int count) {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    for (int i = 0; i < count; ++i) {
        SC_HANDLE service = OpenServiceW(manager, floor_service_name(i).c_str(), DELETE);
        if (service) {
            DeleteService(service);
            CloseServiceHandle(service);
        }
    }
    CloseServiceHandle(manager);
}

// The calls one change cannot do without, under one open manager.
double floor_loop(int count, DWORD start_type) {
    return time_ms([&] {
        SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
        std::vector<BYTE> config(8192);
        for (int i = 0; i < count; ++i) {
            const std::wstring name = floor_service_name(i);
            SC_HANDLE service =
                OpenServiceW(manager, name.c_str(), SERVICE_CHANGE_CONFIG | SERVICE_QUERY_CONFIG);
            ChangeServiceConfigW(service, SERVICE_NO_CHANGE, start_type, SERVICE_NO_CHANGE, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
            DWORD needed = 0;
            QueryServiceConfigW(service, reinterpret_cast<QUERY_SERVICE_CONFIGW*>(config.data()),
                                static_cast<DWORD>(config.size()), &needed);
            const std::wstring path = std::wstring(SERVICES_KEY) + L"\\" + name;
            DWORD start = 0;
            DWORD size = sizeof(start);
            RegGetValueW(HKEY_LOCAL_MACHINE, path.c_str(), L"Start", RRF_RT_REG_DWORD, nullptr,
                         &start, &size);
            CloseServiceHandle(service);
        }
        CloseServiceHandle(manager);
    });
}

ProcessLimits generous() {
    ProcessLimits limits;
    limits.time_limit = std::chrono::minutes(10);
    return limits;
}

// backups empty: --no-backup.
double set_start(int count, const wchar_t* to, const std::wstring& backups) {
    std::vector<std::wstring> arguments{L"dorvanel", L"set-start"};
    for (int i = 0; i < count; ++i)
        arguments.push_back(floor_service_name(i));
    for (const wchar_t* word : {L"--to", to, L"--yes", L"--force"})
        arguments.push_back(word);
    if (backups.empty())
        arguments.push_back(L"--no-backup");
    else
        arguments.insert(arguments.end(), {L"--backup-dir", backups});
    ProcessResult result;
    const double ms =
        time_ms([&] { result = run_process(console_program(), arguments, generous()); });
    if (result.exit_code != 0) {
        std::fprintf(stderr, "set-start of %d exited with %lu: %ls\n", count, result.exit_code,
                     result.standard_error.c_str());
        std::exit(1);
    }
    return ms;
}

void remove_reg_files(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\*.reg").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do
        DeleteFileW((folder + L"\\" + found.cFileName).c_str());
    while (FindNextFileW(search, &found));
    FindClose(search);
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    const int count = argc > 2 ? std::atoi(argv[2]) : 300;
    register_services(count);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring backups = std::wstring(temp) + L"dorvanel-floor-bench";
    CreateDirectoryW(backups.c_str(), nullptr);
    // The untouched start types are saved by the first change only: made here,
    // outside the rounds.
    set_start(1, L"manual", backups);

    std::vector<double> floors, one_backed, all_backed, one_bare, all_bare;
    for (int round = 0; round < rounds; ++round) {
        // Alternate the target so that every run really writes.
        const bool odd = round % 2 != 0;
        const wchar_t* to = odd ? L"manual" : L"disabled";
        floors.push_back(floor_loop(count, odd ? SERVICE_DISABLED : SERVICE_DEMAND_START));
        one_backed.push_back(set_start(1, to, backups));
        all_backed.push_back(set_start(count, to, backups));
        const wchar_t* back = odd ? L"disabled" : L"manual";
        one_bare.push_back(set_start(1, back, L""));
        all_bare.push_back(set_start(count, back, L""));
        remove_reg_files(backups);
    }
    delete_services(count);

    const double floor_each = median(floors) / count;
    std::printf("%d services registered with the manager, %d rounds (medians)\n", count, rounds);
    std::printf("  floor loop, all services      %9.1f ms  (%.2f ms a service)\n", median(floors),
                floor_each);
    for (const bool backed : {true, false}) {
        const double one = median(backed ? one_backed : one_bare);
        const double all = median(backed ? all_backed : all_bare);
        const double further = (all - one) / (count - 1);
        std::printf("set-start %s\n", backed ? "with backups" : "--no-backup");
        std::printf("  1 service                     %9.1f ms\n", one);
        std::printf("  %d services                  %9.1f ms\n", count, all);
        std::printf("  each further service          %9.2f ms  = %.2fx floor (goal <= 1.5x)\n",
                    further, further / floor_each);
    }
    return 0;
}
