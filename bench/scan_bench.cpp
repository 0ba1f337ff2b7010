// Times the service scan against the floor (the fewest registry calls a scan
// could make), the naive loop that asks each value's size before reading it, and
// `reg query ... /s`, over the prefix's own services (bench.sh imports Windows
// 10's own service keys into it) and synthetic services added to it.
// Usage: scan_bench [rounds] [count...]   (defaults: 5 rounds; 0, 1000 and 5000 services)
#include "bench_support.h"

#include "system/child_process.h"
#include "system/service_scan.h"

#include <cstdlib>
#include <string>

namespace {

const wchar_t* const VALUE_NAMES[] = {L"DisplayName", L"Description", L"ImagePath", L"Start"};

// Opens each service key under the services key in turn and hands it to
// read_values; both loops below share this walk and differ only in the reads.
template <typename ReadValues> size_t for_each_service_key(ReadValues read_values) {
    HKEY services = nullptr;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, SERVICES_KEY, 0, KEY_READ | KEY_WOW64_64KEY, &services);
    DWORD count = 0;
    RegQueryInfoKeyW(services, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr);
    size_t bytes_read = 0;
    for (DWORD index = 0; index < count; ++index) {
        wchar_t name[256];
        DWORD name_length = 256;
        if (RegEnumKeyExW(services, index, name, &name_length, nullptr, nullptr, nullptr, nullptr))
            break;
        HKEY service = nullptr;
        if (RegOpenKeyExW(services, name, 0, KEY_READ | KEY_WOW64_64KEY, &service))
            continue;
        bytes_read += read_values(service);
        RegCloseKey(service);
    }
    RegCloseKey(services);
    return bytes_read;
}

// One enumeration, one open, one query per value into a buffer that is large
// enough, one close: the least a scan can ask of the registry.
size_t floor_loop() {
    std::vector<BYTE> buffer(4096);
    return for_each_service_key([&](HKEY service) {
        size_t bytes_read = 0;
        for (const wchar_t* value : VALUE_NAMES) {
            DWORD size = static_cast<DWORD>(buffer.size());
            DWORD type = 0;
            if (RegQueryValueExW(service, value, nullptr, &type, buffer.data(), &size) ==
                ERROR_SUCCESS)
                bytes_read += size;
        }
        return bytes_read;
    });
}

// The common way: ask each value's size, allocate, then read it.
size_t naive_loop() {
    return for_each_service_key([](HKEY service) {
        size_t bytes_read = 0;
        for (const wchar_t* value : VALUE_NAMES) {
            DWORD size = 0;
            DWORD type = 0;
            if (RegQueryValueExW(service, value, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
                continue;
            std::vector<BYTE> data(size + 2);
            if (RegQueryValueExW(service, value, nullptr, &type, data.data(), &size) ==
                ERROR_SUCCESS)
                bytes_read += size;
        }
        return bytes_read;
    });
}

std::wstring system_reg_exe() {
    wchar_t folder[MAX_PATH];
    GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder) + L"\\reg.exe";
}

struct Series {
    const char* name;
    std::vector<double> samples;
};

void run_count(int count, int rounds) {
    if (count == 0)
        std::printf("\n== the prefix's own services only: Windows 10's keys over Wine's ==\n");
    else
        std::printf("\n== %d synthetic services (plus the prefix's own) ==\n", count);
    std::printf("adding services... ");
    std::fflush(stdout);
    std::printf("%.0f ms\n", time_ms([&] { add_bench_services(count); }));

    size_t all_services = 0;
    size_t matching = 0;
    Series scan_all{"scan, empty query"}, scan_some{"scan, ~1% query"}, floor{"floor loop"},
        naive{"naive loop"}, reg_query{"reg query /s"};
    const std::wstring reg = system_reg_exe();
    for (int round = 0; round < rounds; ++round) {
        scan_all.samples.push_back(time_ms([&] { all_services = scan_services(L"").size(); }));
        scan_some.samples.push_back(time_ms([&] { matching = scan_services(L"zqxbench").size(); }));
        floor.samples.push_back(time_ms([] { floor_loop(); }));
        naive.samples.push_back(time_ms([] { naive_loop(); }));
        reg_query.samples.push_back(time_ms([&] {
            run_process(reg,
                        {L"reg", L"query", L"HKLM\\SYSTEM\\CurrentControlSet\\Services", L"/s"});
        }));
    }
    std::printf("services listed: %zu, matching the ~1%% query: %zu\n", all_services, matching);
    for (const Series* series : {&scan_all, &scan_some, &floor, &naive, &reg_query})
        std::printf("  %-20s median %9.1f ms\n", series->name, median(series->samples));
    double scan = median(scan_all.samples);
    std::printf("  scan / floor         %6.2fx   (target <= 1.10)\n", scan / median(floor.samples));
    std::printf("  scan / naive         %6.2fx   (target <= 0.70)\n", scan / median(naive.samples));
    std::printf("  scan / reg query /s  %6.2fx   (target <= 0.35)\n",
                scan / median(reg_query.samples));
    remove_bench_services(count);
}

} // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    std::vector<int> counts;
    for (int i = 2; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {0, 1000, 5000};
    std::printf("scan benchmark: %d alternating rounds per size, medians\n", rounds);
    for (int count : counts)
        run_count(count, rounds);
    return 0;
}
