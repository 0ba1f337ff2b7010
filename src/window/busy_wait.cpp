// Handles waiting for a child process on the window's thread while the window keeps painting.
#include "window/busy_wait.h"

#include "handles/unique_resource.h"
#include "ui/input_block.h"

#include <exception>
#include <thread>

namespace {

constexpr wchar_t TAKES_INPUT_WHILE_BUSY[] = L"DorvanelTakesInputWhileBusy";

HWND root_of(HWND window) {
    return window ? GetAncestor(window, GA_ROOT) : nullptr;
}

bool takes_input_while_busy(HWND root) {
    return root && GetPropW(root, TAKES_INPUT_WHILE_BUSY) != nullptr;
}

// Escape and Return reach the panel as a dialog's keys; clicks reach its button.
void handle_busy_input(HWND root, MSG& message) {
    if (!IsDialogMessageW(root, &message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void handle_waiting_messages() {
    MSG message{};
    // Keys and clicks made while the tool runs are not acted on afterwards.
    drop_input_while_busy();
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT))
        DispatchMessageW(&message);
    // Handles sent messages and marks the posted ones as seen, so that the
    // next wait sleeps until something new arrives.
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
}

} // namespace

void take_input_while_busy(HWND window) {
    SetPropW(window, TAKES_INPUT_WHILE_BUSY, reinterpret_cast<HANDLE>(1));
}

void drop_input_while_busy() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT)) {
        const HWND root = root_of(message.hwnd);
        if (takes_input_while_busy(root))
            handle_busy_input(root, message);
    }
}

void answer_and_paint() {
    MSG message{};
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    while (PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_INPUT)) {
        const HWND root = root_of(message.hwnd);
        const bool busy_input = takes_input_while_busy(root);
        if (!busy_input && root && IsWindowEnabled(root))
            break; // the window takes it when the loop is over, in its order
        if (!PeekMessageW(&message, nullptr, message.message, message.message,
                          PM_REMOVE | PM_QS_INPUT))
            break;
        if (busy_input)
            handle_busy_input(root, message);
    }
    while (PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
        DispatchMessageW(&message);
}

void run_while_painting(HWND window, const std::function<void()>& work) {
    const unique_kernel_handle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!done) {
        work(); // no event to wait on: the work still runs, on this thread
        return;
    }
    // Disabled before the work starts, so that the work's own waits (a reg
    // run) find it disabled and leave the focus to be given back here.
    const unique_input_block block = block_input_keeping_focus(window);
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        SetEvent(done.get());
    });
    paint_only_waiter(window)(done.get(), INFINITE);
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

ProcessWaiter paint_only_waiter(HWND window) {
    return [window](HANDLE process, DWORD milliseconds) {
        const unique_input_block block = block_input_keeping_focus(window);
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
