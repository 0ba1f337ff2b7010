// Entry point. The program edits the Windows registry, so anywhere else it stops at once.
#ifdef _WIN32
#include "window/main_window.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    return run_registry_service_editor(instance, show);
}
#else
#include <cstdio>
#include <cstdlib>

int main() {
    std::fputs("This script only works on Windows.\n", stderr);
    return EXIT_FAILURE;
}
#endif
