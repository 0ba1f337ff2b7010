// One owner for every kind of system handle: a template over the close
// function and the value that means "none", so that a new kind of handle is
// one line (an alias), not another hand-written class.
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
inline HANDLE null_handle() noexcept {
    return nullptr;
}
inline void close_find(HANDLE find) noexcept {
    FindClose(find);
}
inline void close_handle(HANDLE handle) noexcept {
    CloseHandle(handle);
}
} // namespace resource_detail

// A file or folder opened by CreateFileW (INVALID_HANDLE_VALUE when none).
using unique_file =
    unique_resource<HANDLE, resource_detail::close_handle, resource_detail::invalid_handle_value>;
// A search begun by FindFirstFileW or FindFirstFileExW.
using unique_find =
    unique_resource<HANDLE, resource_detail::close_find, resource_detail::invalid_handle_value>;
// A process, thread or event (nullptr when none).
using unique_kernel_handle =
    unique_resource<HANDLE, resource_detail::close_handle, resource_detail::null_handle>;
