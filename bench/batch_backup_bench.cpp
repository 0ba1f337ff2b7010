// A batch of service changes against one: the verified backups (written by the
// program from one read of each service's key tree) and the state query (one SCM call) for
// 300 services, next to one service's single export and single query. The
// batch's goal: at most 5x the single write's backup and state step.
#include "bench_support.h"

#include "system/backup_export.h"
#include "system/service_backups.h"
#include "system/service_control.h"

#include <cstdlib>

namespace {

constexpr int BATCH = 300;
constexpr int ROUNDS = 3;

// Backups go to a folder of their own, removed afterwards.
std::wstring make_profile() {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    std::wstring folder = std::wstring(temp) + L"dorvanel-bench-profile";
    CreateDirectoryW(folder.c_str(), nullptr);
    SetEnvironmentVariableW(L"USERPROFILE", folder.c_str());
    return folder;
}

void remove_backups(const std::wstring& profile) {
    const std::wstring folder = profile + L"\\Desktop\\RegistryBackups";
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

int main() {
    const std::wstring profile = make_profile();
    add_bench_services(BATCH);
    std::vector<std::wstring> services;
    for (int i = 0; i < BATCH; ++i)
        services.push_back(bench_service_name(i));
    const std::wstring one_path =
        L"HKEY_LOCAL_MACHINE\\" + std::wstring(SERVICES_KEY) + L"\\" + services[0];

    std::vector<double> single_backup, single_state, batch_backup, batch_state;
    for (int round = 0; round < ROUNDS; ++round) {
        single_backup.push_back(time_ms([&] { export_registry_backup(one_path, L"Start"); }));
        single_state.push_back(time_ms([&] { query_service_state(services[0]); }));
        batch_backup.push_back(time_ms([&] { export_service_backups(services, L"Start"); }));
        batch_state.push_back(time_ms([&] { query_service_states(services); }));
        remove_backups(profile);
    }
    remove_bench_services(BATCH);

    const double single = median(single_backup) + median(single_state);
    const double batch = median(batch_backup) + median(batch_state);
    std::printf("backup + state, 1 service (single export, single query): %8.1f ms "
                "(backup %.1f, state %.1f)\n",
                single, median(single_backup), median(single_state));
    std::printf("backup + state, %d services (one read a key, one query) :  %8.1f ms "
                "(backup %.1f, state %.1f)\n",
                BATCH, batch, median(batch_backup), median(batch_state));
    std::printf("ratio %d : 1 = %.1fx (goal: at most 5x)\n", BATCH, batch / single);
    return 0;
}
