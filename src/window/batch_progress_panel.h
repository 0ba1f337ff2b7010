// A small window over the main one while a batch runs or a service is waited
// for: how far it has come ("Writing 800 of 3,000…", "Waiting for Spooler to
// stop: 5 s of 30 s.") and a Cancel button (Escape and the close box too).
// The main window takes no input meanwhile; Cancel is the one input taken: it
// ends a batch before its next backup or write, and leaves a wait.
#pragma once

#include "handles/unique_resource.h"

#include <windows.h>

#include <cstddef>
#include <string>
#include <stop_token>

inline constexpr wchar_t BATCH_PROGRESS_TITLE[] = L"Progress";

class BatchProgressPanel {
  public:
    // Shows the panel centred over owner and disables owner; Cancel requests
    // a stop on `cancel`. Throws SystemError when it cannot be made.
    BatchProgressPanel(HWND owner, std::stop_source cancel);
    // Drops what was typed or clicked meanwhile, gives owner back its input
    // and focus, and destroys the panel.
    ~BatchProgressPanel();
    BatchProgressPanel(const BatchProgressPanel&) = delete;
    BatchProgressPanel& operator=(const BatchProgressPanel&) = delete;

    HWND window() const noexcept { return window_; }
    void show_text(const std::wstring& text);
    // The bar: `done` of `total` (a wait: milliseconds of its limit).
    void show_count(std::size_t done, std::size_t total);
    // Posted presses of Cancel (BM_CLICK, Escape, WM_CLOSE), as an automation
    // tool sends them: the waits between a batch's steps leave posted
    // messages queued, so each step hands the panel's own to it.
    void take_posted_presses();

  private:
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam);
    void cancel();
    void lay_out();
    int lines_needed(const std::wstring& text) const;

    HWND owner_;
    HWND focus_;
    bool owner_was_enabled_;
    std::stop_source cancel_;
    HWND window_ = nullptr;
    HWND label_ = nullptr;
    HWND button_ = nullptr;
    HWND bar_ = nullptr;
    std::size_t bar_total_ = 0;
    int line_ = 1;  // the font's line height
    int lines_ = 1; // of text shown
    std::wstring shown_;
    unique_hfont font_;
};
