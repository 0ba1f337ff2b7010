// Handles a DLL taken from the system folder only.
#include "window/system_library.h"

SystemLibrary::SystemLibrary(const wchar_t* file_name)
    : module_(LoadLibraryExW(file_name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {}

FARPROC SystemLibrary::raw_procedure(const char* name) const {
    return module_ ? GetProcAddress(module_.get(), name) : nullptr;
}
