// Entry point. The program edits the Windows registry, so anywhere else it stops at once.
#ifdef _WIN32
#include "system/administrator.h"
#include "system/local_computer.h"
#include "system/remote_computer.h"
#include "window/main_window.h"

#include <windows.h>

#include <cstdlib>
#include <memory>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    // Before anything loads a DLL: every later load comes from System32 only, never
    // from the program's folder or the working folder (this program runs elevated).
    if (!SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32))
        return EXIT_FAILURE;
    LocalComputerHooks hooks;
    hooks.is_admin = running_as_administrator;
    auto connect = [hooks](const std::wstring& name) -> std::shared_ptr<Computer> {
        return std::make_shared<RemoteComputer>(name, hooks);
    };
    return run_registry_service_editor(instance, show, std::make_shared<LocalComputer>(hooks),
                                       connect);
}
#else
#include <cstdio>
#include <cstdlib>

int main() {
    std::fputs("This script only works on Windows.\n", stderr);
    return EXIT_FAILURE;
}
#endif
