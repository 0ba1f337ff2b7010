// Helpers for the dialog tests: a plain owner window, and an inspector that
// looks at a dialog in detail from a watcher thread while the test thread sits
// in the dialog's modal loop.
#pragma once

#include "support/dialog_driver.h"
#include "support/screenshot.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <vector>

// A shown, ordinary top-level window at a known place, destroyed at the end.
class TestOwnerWindow {
  public:
    explicit TestOwnerWindow(RECT placement);
    ~TestOwnerWindow();
    TestOwnerWindow(const TestOwnerWindow&) = delete;
    TestOwnerWindow& operator=(const TestOwnerWindow&) = delete;

    HWND handle() const { return window_; }
    RECT rect() const;
    void move_to(int x, int y);

  private:
    HWND window_ = nullptr;
};

// Top-left corner of a window of the given size centred over `owner`: owner's
// x plus half its width minus half the window's width, halves rounded down.
POINT centre_position(const RECT& owner, int width, int height);

struct ChildControl {
    HWND window = nullptr;
    std::wstring class_name;
    std::wstring text;
    RECT rect{}; // in the dialog's client coordinates
    LOGFONTW font{};
    LONG style = 0;
};

struct DialogSnapshot {
    bool found = false;
    HWND window = nullptr;
    HWND owner = nullptr;
    RECT window_rect{};
    RECT client{};
    POINT client_origin{}; // screen position of the client area's top-left corner
    UINT dpi = 96;
    bool owner_was_disabled = false;
    HWND focused = nullptr;
    std::vector<ChildControl> children; // in creation order
    Screenshot screenshot;
    bool stayed_open = false; // still there a while after act(); then closed by force

    const ChildControl* child(const std::wstring& text) const;
    std::vector<const ChildControl*> of_class(const std::wstring& class_name) const;
};

// On its own thread: waits for the visible window of this process titled
// `title`, records it (with a screenshot when screenshot_file is not empty,
// saved next to the test program), then calls act(dialog) and waits for the
// dialog to go away.
class DialogInspector {
  public:
    DialogInspector(std::wstring title, std::function<void(HWND dialog)> act,
                    std::wstring screenshot_file = L"");
    ~DialogInspector();
    DialogInspector(const DialogInspector&) = delete;
    DialogInspector& operator=(const DialogInspector&) = delete;
    DialogSnapshot result();

  private:
    std::future<DialogSnapshot> snapshot_;
};

// Watches for `duration` whether any dialog box of this process appears, and
// dismisses one that does. It never sends a message to a window, so the test
// thread may block in result() without pumping messages.
class DialogAbsenceWatch {
  public:
    explicit DialogAbsenceWatch(std::chrono::milliseconds duration = 700ms);
    ~DialogAbsenceWatch();
    DialogAbsenceWatch(const DialogAbsenceWatch&) = delete;
    DialogAbsenceWatch& operator=(const DialogAbsenceWatch&) = delete;
    // True when a dialog box appeared.
    bool dialog_appeared();

  private:
    std::future<bool> appeared_;
};

// Size of text in the font, on one line, or word-wrapped at wrap_width when it is positive.
SIZE text_extent(const std::wstring& text, const LOGFONTW& font, int wrap_width = 0);

// Waits for a visible window of this process with that title; nullptr on timeout.
HWND wait_for_window(const std::wstring& title, std::chrono::milliseconds timeout = 10s);
// Waits until the window no longer exists.
bool wait_until_gone(HWND window, std::chrono::milliseconds timeout = 5s);
// Presses a button of a dialog the way a click would report it.
void press_button(HWND dialog, const std::wstring& caption);
// Posts a key press to the control that has the focus in the window's thread.
void press_key(HWND dialog, WPARAM key);
// Posts a left click in the middle of a control.
void click_control(HWND control);
