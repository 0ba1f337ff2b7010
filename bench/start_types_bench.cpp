// Times saving the start types of every service and comparing a start-type
// file with now, against the floor loop: one enumeration, one open, one read
// of Start and one close per service, the fewest registry calls that read
// every Start. Synthetic services are added to a throwaway prefix.
// Usage: start_types_bench [rounds] [count...]   (defaults: 5 rounds, 5000 services)
#include "bench_support.h"

#include "core/start_type_file.h"
#include "system/backup_export.h"
#include "system/current_start_types.h"
#include "system/service_snapshot.h"
#include "system/start_type_backup.h"

#include <cstdlib>

namespace {

size_t floor_loop() {
    HKEY services = nullptr;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, SERVICES_KEY, 0, KEY_READ | KEY_WOW64_64KEY, &services);
    DWORD count = 0;
    RegQueryInfoKeyW(services, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr);
    size_t read = 0;
    for (DWORD index = 0; index < count; ++index) {
        wchar_t name[256];
        DWORD name_length = 256;
        if (RegEnumKeyExW(services, index, name, &name_length, nullptr, nullptr, nullptr, nullptr))
            break;
        HKEY service = nullptr;
        if (RegOpenKeyExW(services, name, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &service))
            continue;
        DWORD start = 0;
        DWORD size = sizeof(start);
        if (RegQueryValueExW(service, L"Start", nullptr, nullptr, reinterpret_cast<BYTE*>(&start),
                             &size) == ERROR_SUCCESS)
            ++read;
        RegCloseKey(service);
    }
    RegCloseKey(services);
    return read;
}

// Every other automatic bench service starts delayed.
void mark_delayed_services(int count) {
    for (int i = 2; i < count; i += 10) {
        std::wstring path = std::wstring(SERVICES_KEY) + L"\\" + bench_service_name(i);
        DWORD delayed = 1;
        RegSetKeyValueW(HKEY_LOCAL_MACHINE, path.c_str(), L"DelayedAutostart", REG_DWORD, &delayed,
                        sizeof(delayed));
    }
}

void run_count(int count, int rounds) {
    std::printf("\n== %d synthetic services (plus the prefix's own) ==\n", count);
    add_bench_services(count);
    mark_delayed_services(count);
    Sleep(2500); // snapshot entries of keys written just now are not trusted yet

    std::shared_ptr<const ServiceSnapshot> snapshot = scan_services_since(L"", nullptr)->snapshot;
    const std::string file_bytes =
        write_start_types_reg(start_types_to_save(read_current_start_types(nullptr)));

    std::vector<double> floor, save_cold, save_warm, compare_warm, read_cold, read_warm, file_only;
    size_t saved = 0;
    size_t differing = 0;
    for (int round = 0; round < rounds; ++round) {
        floor.push_back(time_ms([] { floor_loop(); }));
        save_cold.push_back(time_ms([&] {
            SavedStartTypes result = save_start_types_of_all_services(nullptr);
            saved = result.count;
            DeleteFileW(result.file.c_str());
        }));
        save_warm.push_back(time_ms([&] {
            SavedStartTypes result = save_start_types_of_all_services(snapshot.get());
            DeleteFileW(result.file.c_str());
        }));
        read_cold.push_back(time_ms([&] { read_current_start_types(nullptr); }));
        read_warm.push_back(time_ms([&] { read_current_start_types(snapshot.get()); }));
        file_only.push_back(time_ms([&] { read_start_types_reg(file_bytes); }));
        compare_warm.push_back(time_ms([&] {
            differing = compare_start_types(read_start_types_reg(file_bytes),
                                            read_current_start_types(snapshot.get()))
                            .differing.size();
        }));
    }
    const double floor_ms = median(floor);
    std::printf("services saved: %zu, differing in the compare: %zu\n", saved, differing);
    std::printf("  %-34s median %8.1f ms\n", "floor loop (enum+open+Start+close)", floor_ms);
    std::printf("  %-34s median %8.1f ms  %5.2fx floor (target <= 1.20)\n", "save, cold",
                median(save_cold), median(save_cold) / floor_ms);
    std::printf("  %-34s median %8.1f ms  %5.2fx floor\n", "save, warm snapshot", median(save_warm),
                median(save_warm) / floor_ms);
    std::printf("  %-34s median %8.1f ms  %5.2fx floor (target <= 0.30)\n",
                "compare file with now, warm", median(compare_warm),
                median(compare_warm) / floor_ms);
    std::printf("  %-34s median %8.1f ms  %5.2fx floor\n", "  of which reading, cold",
                median(read_cold), median(read_cold) / floor_ms);
    std::printf("  %-34s median %8.1f ms  %5.2fx floor\n", "  of which reading, warm",
                median(read_warm), median(read_warm) / floor_ms);
    std::printf("  %-34s median %8.1f ms  %5.2fx floor\n", "  of which reading the file",
                median(file_only), median(file_only) / floor_ms);
    remove_bench_services(count);
}

} // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    std::vector<int> counts;
    for (int i = 2; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {5000};
    std::printf("start types benchmark: %d alternating rounds per size, medians\n", rounds);
    // Files go into a fresh profile's backups folder: a Wine prefix's Desktop
    // is a link to the host's, where no backup is made.
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring profile = std::wstring(temp) + L"dorvanel-start-types-bench";
    CreateDirectoryW(profile.c_str(), nullptr);
    CreateDirectoryW((profile + L"\\Desktop").c_str(), nullptr);
    SetEnvironmentVariableW(L"USERPROFILE", profile.c_str());
    for (int count : counts)
        run_count(count, rounds);
    return 0;
}
