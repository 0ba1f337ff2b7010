// One owner for every kind of system handle: a template over the close
// function and the value that means "none", so that a new kind of handle is
// one line (an alias) here, not another hand-written class.
//
// Header only, and below both the system calls (src/system) and the controls
// (src/ui), which may not include each other: each kind of handle is closed by
// the one call its creator's documentation names.
#pragma once

#include <windows.h>

#include <utility>

template <class Handle, auto Close, auto Invalid> class unique_resource {
  public:
    unique_resource() noexcept = default;
    explicit unique_resource(Handle handle) noexcept : handle_(handle) {}
    unique_resource(unique_resource&& other) noexcept : handle_(other.release()) {}
    unique_resource& operator=(unique_resource&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    unique_resource(const unique_resource&) = delete;
    unique_resource& operator=(const unique_resource&) = delete;
    ~unique_resource() { reset(); }

    Handle get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != Invalid(); }
    // Hands the handle on: whoever takes it closes it.
    Handle release() noexcept { return std::exchange(handle_, Invalid()); }
    void reset(Handle handle = Invalid()) noexcept {
        const Handle old = std::exchange(handle_, handle);
        if (old != Invalid())
            Close(old);
    }

  private:
    Handle handle_ = Invalid();
};

namespace resource_detail {
inline HANDLE invalid_handle_value() noexcept {
    return INVALID_HANDLE_VALUE;
}
template <class Handle> Handle null() noexcept {
    return nullptr;
}
inline void close_find(HANDLE find) noexcept {
    FindClose(find);
}
inline void close_handle(HANDLE handle) noexcept {
    CloseHandle(handle);
}
inline void close_key(HKEY key) noexcept {
    RegCloseKey(key);
}
inline void close_service(SC_HANDLE service) noexcept {
    CloseServiceHandle(service);
}
template <class Gdi> void delete_gdi(Gdi object) noexcept {
    DeleteObject(object);
}
inline void destroy_menu(HMENU menu) noexcept {
    DestroyMenu(menu);
}
inline void destroy_icon(HICON icon) noexcept {
    DestroyIcon(icon);
}
inline void free_library(HMODULE module) noexcept {
    FreeLibrary(module);
}
inline void free_global(HGLOBAL memory) noexcept {
    GlobalFree(memory);
}
inline void free_local_text(wchar_t* text) noexcept {
    LocalFree(text);
}
inline void free_task_text(wchar_t* text) noexcept {
    CoTaskMemFree(text);
}
} // namespace resource_detail

// A file or folder opened by CreateFileW (INVALID_HANDLE_VALUE when none).
using unique_file =
    unique_resource<HANDLE, resource_detail::close_handle, resource_detail::invalid_handle_value>;
// A search begun by FindFirstFileW or FindFirstFileExW.
using unique_find =
    unique_resource<HANDLE, resource_detail::close_find, resource_detail::invalid_handle_value>;
// A process, thread, pipe end, job or event (nullptr when none).
using unique_kernel_handle =
    unique_resource<HANDLE, resource_detail::close_handle, resource_detail::null<HANDLE>>;
// A registry key opened by RegOpenKeyExW or RegCreateKeyExW (never a root key).
using unique_hkey = unique_resource<HKEY, resource_detail::close_key, resource_detail::null<HKEY>>;
// The Service Control Manager or one service, opened by OpenSCManagerW or
// OpenServiceW.
using unique_sc_handle =
    unique_resource<SC_HANDLE, resource_detail::close_service, resource_detail::null<SC_HANDLE>>;
// A GDI object the program created (font, brush, bitmap).
template <class Gdi>
using unique_gdi =
    unique_resource<Gdi, resource_detail::delete_gdi<Gdi>, resource_detail::null<Gdi>>;
using unique_hfont = unique_gdi<HFONT>;
// A menu not (yet) put into a menu bar or window: a menu that is, is
// destroyed with it, so it is released then.
using unique_menu =
    unique_resource<HMENU, resource_detail::destroy_menu, resource_detail::null<HMENU>>;
// An icon loaded from a file (LoadImageW without LR_SHARED).
using unique_hicon =
    unique_resource<HICON, resource_detail::destroy_icon, resource_detail::null<HICON>>;
// A library loaded by LoadLibraryExW.
using unique_module =
    unique_resource<HMODULE, resource_detail::free_library, resource_detail::null<HMODULE>>;
// Memory from GlobalAlloc, released once the clipboard has taken it.
using unique_global =
    unique_resource<HGLOBAL, resource_detail::free_global, resource_detail::null<HGLOBAL>>;
// Text that the system allocated with LocalAlloc (FormatMessageW's buffer).
using unique_local_text =
    unique_resource<wchar_t*, resource_detail::free_local_text, resource_detail::null<wchar_t*>>;
// Text that the system allocated with CoTaskMemAlloc (SHGetKnownFolderPath's path).
using unique_task_text =
    unique_resource<wchar_t*, resource_detail::free_task_text, resource_detail::null<wchar_t*>>;
