// Draws the small progress window over the main one while a batch runs or a service is waited for.
#include "window/batch_progress_panel.h"

#include "system/system_error.h"
#include "ui/ui_support.h"
#include "window/busy_wait.h"

#include <commctrl.h>

#include <algorithm>

namespace {

constexpr wchar_t PANEL_CLASS[] = L"DorvanelBatchProgress";
constexpr int PADDING = 12;
constexpr int TEXT_WIDTH = 300;
constexpr int BUTTON_WIDTH = 88;
constexpr int BUTTON_HEIGHT = 26;
constexpr int GAP = 10;
constexpr int BAR_HEIGHT = 16;
// A long service name wraps; more than this many lines are cut.
constexpr int MOST_LINES = 3;
// Sent by the ticker thread four times a second, so that each new second
// shows within a quarter of one (SendNotifyMessageW: it returns at
// once and the window's thread takes it at its next look at its messages;
// Microsoft Learn, "SendNotifyMessageW function (winuser.h)").
constexpr UINT WM_STEP_TICK = WM_APP + 1;

} // namespace

BatchProgressPanel::BatchProgressPanel(HWND owner, std::stop_source cancel)
    : owner_(owner), focus_(GetFocus()), owner_was_enabled_(IsWindowEnabled(owner) != FALSE),
      cancel_(std::move(cancel)) {
    create_window({PANEL_CLASS, 0, 0, L"Could not show the progress"}, WS_EX_DLGMODALFRAME,
                  BATCH_PROGRESS_TITLE, WS_POPUP | WS_CAPTION | WS_SYSMENU, {0, 0, 0, 0}, owner,
                  false, L"Could not show the progress");
    font_ = create_ui_font(0, window_dpi(window_));
    line_ = std::max(1, font_line_height(window_, font_.get()));
    label_ = CreateWindowExW(0, L"STATIC", L"",
                             WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, 0, 0,
                             0, 0, window_, nullptr, GetModuleHandleW(nullptr), nullptr);
    step_label_ = CreateWindowExW(0, L"STATIC", L"",
                                  WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, 0,
                                  0, 0, 0, window_, nullptr, GetModuleHandleW(nullptr), nullptr);
    button_ = CreateWindowExW(0, L"BUTTON", L"Cancel",
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 0, 0,
                              window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)),
                              GetModuleHandleW(nullptr), nullptr);
    // Microsoft Learn, "Progress Bar Control" (PROGRESS_CLASS): PBM_SETRANGE32
    // takes a range beyond 65,535, PBM_SETPOS the position within it.
    bar_ = CreateWindowExW(0, PROGRESS_CLASS, L"", WS_CHILD | WS_VISIBLE | PBS_SMOOTH, 0, 0, 0, 0,
                           window_, nullptr, GetModuleHandleW(nullptr), nullptr);
    set_control_font(label_, font_.get());
    set_control_font(step_label_, font_.get());
    set_control_font(button_, font_.get());
    lay_out();
    take_input_while_busy(window_);
    // As a modal dialog does: the window behind takes no input meanwhile.
    if (owner_was_enabled_)
        EnableWindow(owner_, FALSE);
    ShowWindow(window_, SW_SHOW);
    SetFocus(button_);
    UpdateWindow(window_);
    ticker_ = std::jthread([this](std::stop_token stop) { tick_every_second(std::move(stop)); });
}

BatchProgressPanel::~BatchProgressPanel() {
    ticker_.request_stop();
    if (ticker_.joinable())
        ticker_.join();
    drop_input_while_busy();
    if (owner_was_enabled_)
        EnableWindow(owner_, TRUE);
    destroy_window();
    if (owner_was_enabled_ && focus_ && IsWindow(focus_) &&
        (focus_ == owner_ || IsChild(owner_, focus_)))
        SetFocus(focus_);
}

void BatchProgressPanel::show_text(const std::wstring& text) {
    if (cancel_.stop_requested())
        return; // "Cancelling…" stays until the batch ends
    if (text == shown_)
        return; // a wait is looked at more often than its seconds change
    shown_ = text;
    const int lines = lines_needed(text);
    if (lines != lines_) {
        lines_ = lines;
        lay_out();
    }
    SetWindowTextW(label_, text.c_str());
}

void BatchProgressPanel::show_step(const std::wstring& name) {
    if (name == step_)
        return;
    const bool first = step_.empty();
    step_ = name;
    step_began_ = GetTickCount64();
    step_seconds_shown_ = 0;
    if (first)
        lay_out(); // the line below the text appears with the first step
    SetWindowTextW(step_label_, step_.c_str());
}

void BatchProgressPanel::show_step_time() {
    if (step_.empty())
        return;
    const auto seconds = static_cast<unsigned long>((GetTickCount64() - step_began_) / 1000);
    if (seconds == 0 || seconds == step_seconds_shown_)
        return;
    step_seconds_shown_ = seconds;
    const std::wstring text = step_ + L" (" + std::to_wstring(seconds) + L" s)";
    SetWindowTextW(step_label_, text.c_str());
}

void BatchProgressPanel::tick_every_second(std::stop_token stop) {
    std::unique_lock lock(tick_mutex_);
    while (!tick_wake_.wait_for(lock, stop, std::chrono::milliseconds(250),
                                [&stop] { return stop.stop_requested(); }))
        SendNotifyMessageW(window_, WM_STEP_TICK, 0, 0);
}

// As the label wraps it: at words, and inside a word longer than a line.
int BatchProgressPanel::lines_needed(const std::wstring& text) const {
    const unique_window_dc dc = window_dc(label_, font_.get());
    RECT bounds{0, 0, scale_for_dpi(TEXT_WIDTH, window_dpi(window_)), 0};
    DrawTextW(dc.get().dc, text.c_str(), static_cast<int>(text.size()), &bounds,
              DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    return std::clamp(static_cast<int>((bounds.bottom - bounds.top + line_ - 1) / line_), 1,
                      MOST_LINES);
}

void BatchProgressPanel::show_count(std::size_t done, std::size_t total) {
    if (!bar_)
        return;
    // The bar counts in ints; a count past that is scaled down to fit.
    const std::size_t scale = total / 0x7fffffff + 1;
    if (total != bar_total_) {
        bar_total_ = total;
        SendMessageW(bar_, PBM_SETRANGE32, 0, static_cast<LPARAM>(total / scale));
    }
    SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(std::min(done, total) / scale), 0);
}

// Microsoft Learn, "BM_CLICK message": it simulates the user clicking the
// button; "PeekMessageW function": a window handle gives only that window's
// messages, and PM_QS_POSTMESSAGE only posted ones.
void BatchProgressPanel::take_posted_presses() {
    MSG message{};
    for (HWND target : {button_, window_})
        while (IsWindow(target) &&
               PeekMessageW(&message, target, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE)) {
            // Escape and Return as a dialog takes them.
            if (!IsDialogMessageW(window_, &message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
}

void BatchProgressPanel::cancel() {
    if (cancel_.stop_requested())
        return;
    cancel_.request_stop();
    SetWindowTextW(label_, L"Cancelling\u2026");
    EnableWindow(button_, FALSE);
}

void BatchProgressPanel::lay_out() {
    const UINT dpi = window_dpi(window_);
    const int padding = scale_for_dpi(PADDING, dpi);
    const int text_width = scale_for_dpi(TEXT_WIDTH, dpi);
    const int button_width = scale_for_dpi(BUTTON_WIDTH, dpi);
    const int button_height = scale_for_dpi(BUTTON_HEIGHT, dpi);
    const int step_lines = step_.empty() ? 0 : 1;
    const int bar_top = padding + line_ * (lines_ + step_lines) + scale_for_dpi(GAP, dpi);
    const int bar_height = scale_for_dpi(BAR_HEIGHT, dpi);
    const int button_top = bar_top + bar_height + scale_for_dpi(GAP, dpi);
    MoveWindow(label_, padding, padding, text_width, line_ * lines_, TRUE);
    MoveWindow(step_label_, padding, padding + line_ * lines_, text_width, line_ * step_lines,
               TRUE);
    MoveWindow(bar_, padding, bar_top, text_width, bar_height, TRUE);
    MoveWindow(button_, padding + text_width - button_width, button_top, button_width,
               button_height, FALSE);
    RECT frame{0, 0, text_width + 2 * padding, button_top + button_height + padding};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)));
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT owner{};
    GetWindowRect(owner_, &owner);
    const POINT at = centred_over(owner, width, height);
    SetWindowPos(window_, nullptr, at.x, at.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT BatchProgressPanel::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
    // The close box cancels as the button does; the batch ends the panel.
    if ((message == WM_COMMAND && LOWORD(wparam) == IDCANCEL) || message == WM_CLOSE) {
        cancel();
        return 0;
    }
    if (message == WM_STEP_TICK) {
        show_step_time();
        return 0;
    }
    return DefWindowProcW(window_, message, wparam, lparam);
}
