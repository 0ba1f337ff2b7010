// The owners of what this program must give back: a handle, a window, a
// window's device context, a temporary file. One template over the value held
// (a handle, or a small struct where the release needs more than one value),
// the call that releases it and the value that means "none", so that a new
// kind is one alias here, not another hand-written class; scope_exit
// (handles/scope_exit.h) owns a one-off step to undo.
//
// Header only, and below both the system calls (src/system) and the controls
// (src/ui), which may not include each other: each kind is released by the
// one call its creator's documentation names.
#pragma once

#include "handles/scope_exit.h"

#include <windows.h>

#include <string>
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

    const Handle& get() const noexcept { return handle_; }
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
inline void destroy_window(HWND window) noexcept {
    DestroyWindow(window);
}
inline void delete_file(const std::wstring& path) noexcept {
    DeleteFileW(path.c_str());
}
inline std::wstring no_path() {
    return {};
}

// A window's device context from GetDC, which ReleaseDC gives back with the
// window it came from (Microsoft Learn, "GetDC function", "ReleaseDC
// function"); with the object a font replaced in it, put back first.
struct window_dc_storage {
    HWND window = nullptr;
    HDC dc = nullptr;
    HGDIOBJ replaced = nullptr;
    bool operator==(const window_dc_storage&) const = default;
};
inline window_dc_storage no_window_dc() noexcept {
    return {};
}
inline void release_window_dc(window_dc_storage held) noexcept {
    if (held.replaced)
        SelectObject(held.dc, held.replaced);
    ReleaseDC(held.window, held.dc);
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
// A window this program created, destroyed with its owner unless its parent
// or the user destroyed it first (then release() it in WM_NCDESTROY).
using unique_window =
    unique_resource<HWND, resource_detail::destroy_window, resource_detail::null<HWND>>;
// A file of this process's own, deleted by its path at the end.
using unique_temporary_file =
    unique_resource<std::wstring, resource_detail::delete_file, resource_detail::no_path>;
// The device context of a window (of the screen for nullptr) with `font`, if
// given, selected into it for measuring or drawing text.
using unique_window_dc =
    unique_resource<resource_detail::window_dc_storage, resource_detail::release_window_dc,
                    resource_detail::no_window_dc>;
inline unique_window_dc window_dc(HWND window, HFONT font = nullptr) noexcept {
    const HDC dc = GetDC(window);
    if (!dc)
        return {};
    return unique_window_dc({window, dc, font ? SelectObject(dc, font) : nullptr});
}
