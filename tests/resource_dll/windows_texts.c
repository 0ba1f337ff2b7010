/* A DLL of string tables only: Windows' own texts at the ids its service
   keys point at, for tests that resolve references without Windows' DLLs.
   Loaded as data, never run; the entry point exists only because a DLL
   has one. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)instance;
    (void)reason;
    (void)reserved;
    return TRUE;
}
