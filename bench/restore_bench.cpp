// Reading and previewing a restore file at the size limit: the largest file
// the window accepts, holding as many small values as fit, read into a key
// that does not exist yet and into one that holds every value already.
// Prints the time of each (the window runs this off its thread; this shows
// how long the "Reading" line stands before the preview).
#include "bench_support.h"

#include "core/restore_file_limit.h"
#include "system/local_computer.h"
#include "system/restore_reading.h"

#include <fstream>
#include <filesystem>

namespace {

const wchar_t* const BENCH_KEY = L"Software\\DorvanelRestoreBench";

std::wstring value_name(int index) {
    wchar_t name[16];
    swprintf(name, 16, L"V%06d", index);
    return name;
}

// As many "Vnnnnnn"=dword:... lines as stay within the limit.
int write_file_at_limit(const std::wstring& path) {
    std::wstring text = L"\uFEFFWindows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\" +
                        std::wstring(BENCH_KEY) + L"]\r\n";
    int count = 0;
    for (;; ++count) {
        wchar_t line[48];
        swprintf(line, 48, L"\"%ls\"=dword:%08x\r\n", value_name(count).c_str(), count);
        if ((text.size() + wcslen(line)) * 2 > RESTORE_FILE_MAX_BYTES)
            break;
        text += line;
    }
    std::ofstream file(std::filesystem::path(path), std::ios::binary);
    file.write(reinterpret_cast<const char*>(text.data()),
               static_cast<std::streamsize>(text.size() * 2));
    return count;
}

void fill_key(int count) {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, BENCH_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                    nullptr);
    for (int index = 0; index < count; ++index) {
        DWORD data = static_cast<DWORD>(index);
        RegSetValueExW(key, value_name(index).c_str(), 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&data), sizeof(data));
    }
    RegCloseKey(key);
}

} // namespace

int main() {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring file = std::wstring(temp) + L"dorvanel-restore-bench.reg";
    RegDeleteTreeW(HKEY_CURRENT_USER, BENCH_KEY);
    const int count = write_file_at_limit(file);
    std::printf("file at the limit: %d values, %llu bytes\n", count,
                static_cast<unsigned long long>(std::filesystem::file_size(file)));

    LocalComputer computer(LocalComputerHooks{});
    size_t changes = 0;
    double new_key =
        time_ms([&] { changes = read_restore_file(file, computer).plan.changes.size(); });
    std::printf("read and preview, key missing:     %8.0f ms (%zu changes)\n", new_key, changes);
    fill_key(count);
    double same_key =
        time_ms([&] { changes = read_restore_file(file, computer).plan.changes.size(); });
    std::printf("read and preview, key holds all:   %8.0f ms (%zu changes)\n", same_key, changes);
    RegDeleteTreeW(HKEY_CURRENT_USER, BENCH_KEY);
    DeleteFileW(file.c_str());
    return 0;
}
