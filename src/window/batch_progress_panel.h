// A small window over the main one while a batch runs or a service is waited
// for: how far it has come ("Writing 800 of 3,000…", "Waiting for Spooler to
// stop: 5 s of 30 s.") and a Cancel button (Escape and the close box too).
// The main window takes no input meanwhile; Cancel is the one input taken: it
// ends a batch before its next backup or write, and leaves a wait.
#pragma once

#include "handles/unique_resource.h"
#include "dialogs/base_window.h"

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <cstddef>
#include <string>
#include <stop_token>
#include <thread>

inline constexpr wchar_t BATCH_PROGRESS_TITLE[] = L"Progress";

class BatchProgressPanel : public BaseWindow<BatchProgressPanel> {
  public:
    // Shows the panel centred over owner and disables owner; Cancel requests
    // a stop on `cancel`. Throws SystemError when it cannot be made.
    BatchProgressPanel(HWND owner, std::stop_source cancel);
    // Drops what was typed or clicked meanwhile, gives owner back its input
    // and focus, and destroys the panel.
    ~BatchProgressPanel();

    void show_text(const std::wstring& text);
    bool shows_text() const noexcept { return !shown_.empty(); }
    bool shows_step() const noexcept { return !step_.empty(); }
    // The step under way, on a line of its own below the text, with the
    // seconds it has taken so far once it takes one: a step that is one long
    // call ("Reading the values again (4 s)") still changes every second.
    void show_step(const std::wstring& name);
    // The bar: `done` of `total` (a wait: milliseconds of its limit).
    void show_count(std::size_t done, std::size_t total);
    // Posted presses of Cancel (BM_CLICK, Escape, WM_CLOSE), as an automation
    // tool sends them: the waits between a batch's steps leave posted
    // messages queued, so each step hands the panel's own to it.
    void take_posted_presses();

  private:
    friend class BaseWindow<BatchProgressPanel>;
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
    // A step time that could not be shown shows at the next tick.
    void handle_failure() noexcept {}
    void cancel();
    void lay_out();
    void show_step_time();
    // Four times a second, from a thread of its own: the window's thread takes a sent
    // message while it waits for long work, as it paints (a timer's posted
    // message would wait for the work to end).
    void tick_every_second(std::stop_token stop);
    int lines_needed(const std::wstring& text) const;

    HWND owner_;
    HWND focus_;
    bool owner_was_enabled_;
    std::stop_source cancel_;
    HWND label_ = nullptr;
    HWND button_ = nullptr;
    HWND bar_ = nullptr;
    std::size_t bar_total_ = 0;
    int line_ = 1;  // the font's line height
    int lines_ = 1; // of text shown
    std::wstring shown_;
    HWND step_label_ = nullptr;
    std::wstring step_;
    ULONGLONG step_began_ = 0;
    unsigned long step_seconds_shown_ = 0;
    unique_hfont font_;
    std::mutex tick_mutex_;
    std::condition_variable_any tick_wake_;
    std::jthread ticker_; // last: it ends before anything it reaches goes
};
