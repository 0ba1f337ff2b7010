// A DLL taken from the system folder only, never from the program's folder or
// the working folder, for libraries that are not among Windows' known DLLs.
#pragma once

#include "handles/unique_resource.h"

#include <windows.h>

#include <type_traits>

class SystemLibrary {
  public:
    // Loads `file_name` (for example L"uxtheme.dll") from System32. A library that
    // is not there leaves the object empty: loaded() is false and every
    // procedure() is nullptr.
    explicit SystemLibrary(const wchar_t* file_name);

    bool loaded() const { return static_cast<bool>(module_); }

    // The exported function `name` as the function pointer type Function, or
    // nullptr when the library or the export is missing.
    template <typename Function> Function procedure(const char* name) const {
        static_assert(std::is_pointer_v<Function>, "Function must be a function pointer type");
        return reinterpret_cast<Function>(reinterpret_cast<void*>(raw_procedure(name)));
    }

  private:
    FARPROC raw_procedure(const char* name) const;

    unique_module module_;
};
