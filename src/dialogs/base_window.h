// What each of the program's own top-level windows (the main window, the
// History and Compare windows, Properties, the Progress panel, the dialogs)
// would otherwise write again: the thunk from the window procedure to the object, the class
// registered once, the owned window handle and the guard that keeps an
// exception from crossing into the system's code.
#pragma once

#include "handles/unique_resource.h"
#include "dialogs/window_class.h"

#include <windows.h>

#include <string>

// T derives from BaseWindow<T>, befriends it and has:
//   LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
//   void handle_failure();            // called inside the catch block
//   void window_gone() noexcept;      // optional: the window was destroyed
template <class T> class BaseWindow {
  public:
    BaseWindow(const BaseWindow&) = delete;
    BaseWindow& operator=(const BaseWindow&) = delete;

    HWND window() const noexcept { return window_; }

  protected:
    BaseWindow() = default;
    // Messages sent while the window goes find no object any more.
    ~BaseWindow() { detach(); }

    // Registers look's class once and creates the window, owned by this object.
    // Messages reach T from the first one on (from_creation) or once
    // CreateWindowExW has returned (T's members then see a whole window).
    // Throws SystemError (with `failure` as the text's start) when it cannot.
    void create_window(const WindowClassLook& look, DWORD ex_style, const std::wstring& title,
                       DWORD style, WindowPlace place, HWND owner, bool from_creation,
                       const std::wstring& failure) {
        register_window_class_once(look, &BaseWindow::procedure);
        handling_ = from_creation;
        const HWND made = CreateWindowExW(ex_style, look.name, title.c_str(), style, place.x,
                                          place.y, place.width, place.height, owner, nullptr,
                                          GetModuleHandleW(nullptr), this);
        if (!made)
            throw_window_creation_failure(failure);
        handling_ = true;
    }

    // From now on no message reaches T: for a destructor that must still do
    // things to the window before it destroys it.
    void detach() noexcept {
        if (window_)
            SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    }
    // Destroys the window now (DestroyWindow), while T still answers its
    // messages unless detached first.
    void destroy_window() noexcept {
        owned_.reset();
        window_ = nullptr;
    }

    // The window while it exists; nullptr before and after.
    HWND window_ = nullptr;

  private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_NCCREATE) {
            auto* base = static_cast<BaseWindow*>(
                reinterpret_cast<const CREATESTRUCTW*>(lparam)->lpCreateParams);
            base->window_ = window;
            base->owned_.reset(window);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(base));
        }
        auto* base = reinterpret_cast<BaseWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (!base)
            return DefWindowProcW(window, message, wparam, lparam);
        T& self = static_cast<T&>(*base);
        if (message == WM_NCDESTROY) {
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            base->owned_.release(); // destroyed by the system already
            base->window_ = nullptr;
            if constexpr (requires { self.window_gone(); })
                self.window_gone();
            return DefWindowProcW(window, message, wparam, lparam);
        }
        if (!base->handling_)
            return DefWindowProcW(window, message, wparam, lparam);
        try {
            return self.handle_message(message, wparam, lparam);
        } catch (...) {
            self.handle_failure();
            return 0;
        }
    }

    unique_window owned_;
    bool handling_ = false;
};
