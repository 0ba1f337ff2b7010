// Shared pieces of the benchmark programs: timing, medians and synthetic services.
#pragma once

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

inline double milliseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

template <typename Work> double time_ms(Work&& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return milliseconds_since(start);
}

inline double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    size_t middle = samples.size() / 2;
    return samples.size() % 2 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

inline const wchar_t* const SERVICES_KEY = L"SYSTEM\\CurrentControlSet\\Services";
inline const wchar_t* const BENCH_PREFIX = L"DorvanelBench";

inline std::wstring bench_service_name(int index) {
    wchar_t name[64];
    swprintf(name, 64, L"%ls%05d", BENCH_PREFIX, index);
    return name;
}

inline void set_text_value(HKEY key, const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ) {
    RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// Adds services with DisplayName, Description, ImagePath, Start and a Parameters
// subkey; every hundredth one mentions "zqxbench" in its description, so a query
// for it matches about 1% of them.
inline void add_bench_services(int count) {
    for (int i = 0; i < count; ++i) {
        std::wstring name = bench_service_name(i);
        HKEY key = nullptr;
        std::wstring path = std::wstring(SERVICES_KEY) + L"\\" + name;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &key, nullptr) != ERROR_SUCCESS) {
            std::fprintf(stderr, "cannot create %ls\n", path.c_str());
            std::exit(1);
        }
        set_text_value(key, L"DisplayName", L"Benchmark Service " + std::to_wstring(i));
        set_text_value(key, L"Description",
                       (i % 100 == 0 ? L"zqxbench " : L"") +
                           std::wstring(L"Synthetic service used to measure the scan of the services key"));
        set_text_value(key, L"ImagePath", L"%SystemRoot%\\system32\\svchost.exe -k bench" + std::to_wstring(i),
                       REG_EXPAND_SZ);
        DWORD start = static_cast<DWORD>(i % 5);
        RegSetValueExW(key, L"Start", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&start), sizeof(start));
        HKEY parameters = nullptr;
        RegCreateKeyExW(key, L"Parameters", 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr,
                        &parameters, nullptr);
        set_text_value(parameters, L"ServiceDll", L"C:\\windows\\system32\\bench.dll", REG_EXPAND_SZ);
        RegCloseKey(parameters);
        RegCloseKey(key);
    }
}

inline void remove_bench_services(int count) {
    for (int i = 0; i < count; ++i) {
        std::wstring path = std::wstring(SERVICES_KEY) + L"\\" + bench_service_name(i);
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, path.c_str());
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), KEY_WOW64_64KEY, 0);
    }
}
