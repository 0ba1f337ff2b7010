#include "support/linux_programs.h"

#include <windows.h>

namespace {

using UnixFileName = char*(__cdecl*)(const wchar_t*);

// Whether the program started; process gets its handle, which Wine leaves
// empty for a Linux program.
bool start_process(const std::wstring& program, std::wstring arguments, HANDLE& process) {
    std::wstring command = program + L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &info))
        return false;
    if (info.hThread)
        CloseHandle(info.hThread);
    process = info.hProcess;
    return true;
}

} // namespace

std::string unix_path(const std::wstring& path) {
    auto convert = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert)
        return {};
    char* name = convert(path.c_str());
    if (!name)
        return {};
    std::string text(name);
    HeapFree(GetProcessHeap(), 0, name);
    return text;
}

bool run_linux(const std::wstring& program, std::wstring arguments) {
    HANDLE process = nullptr;
    if (!start_process(program, std::move(arguments), process))
        return false;
    if (!process)
        return true; // nothing to wait for: callers look for the program's effect
    // The limit is only reached when something is wrong: a loaded machine may
    // hold a short command back for seconds.
    const bool ended = WaitForSingleObject(process, 120000) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

bool start_linux(const std::wstring& program, std::wstring arguments) {
    HANDLE process = nullptr;
    if (!start_process(program, std::move(arguments), process))
        return false;
    if (process)
        CloseHandle(process);
    return true;
}

std::wstring widened(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}
