#include "window/busy_wait.h"

namespace {

// Disables the window for one wait and gives it back its state and focus.
class InputBlock {
  public:
    explicit InputBlock(HWND window)
        : window_(window), focus_(GetFocus()), was_enabled_(IsWindowEnabled(window) != FALSE) {
        if (was_enabled_)
            EnableWindow(window_, FALSE);
    }
    ~InputBlock() {
        if (!was_enabled_)
            return;
        EnableWindow(window_, TRUE);
        if (focus_ && IsWindow(focus_) && (focus_ == window_ || IsChild(window_, focus_)))
            SetFocus(focus_);
    }
    InputBlock(const InputBlock&) = delete;
    InputBlock& operator=(const InputBlock&) = delete;

  private:
    HWND window_;
    HWND focus_;
    bool was_enabled_;
};

void handle_waiting_messages() {
    MSG message{};
    // Keys and clicks made while the tool runs are not acted on afterwards.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT)) {
    }
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT))
        DispatchMessageW(&message);
    // Handles sent messages and marks the posted ones as seen, so that the
    // next wait sleeps until something new arrives.
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
}

} // namespace

ProcessWaiter paint_only_waiter(HWND window) {
    return [window](HANDLE process, DWORD milliseconds) {
        InputBlock block(window);
        const ULONGLONG deadline = GetTickCount64() + milliseconds;
        for (;;) {
            ULONGLONG now = GetTickCount64();
            DWORD remaining = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
            DWORD result = MsgWaitForMultipleObjectsEx(1, &process, remaining, QS_ALLINPUT, 0);
            if (result == WAIT_OBJECT_0)
                return true;
            if (result != WAIT_OBJECT_0 + 1)
                return false; // timed out (or the wait failed: the runner's limit decides)
            handle_waiting_messages();
        }
    };
}
