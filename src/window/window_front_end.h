// The window as the change runner's front end: questions and outcomes in
// message boxes owned by the window (No is always the default answer), and
// the window's log and table for everything else.
#pragma once

#include "core/change_runner.h"
#include "handles/scope_exit.h"
#include "window/batch_progress_panel.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <stop_token>
#include <string_view>

struct WindowFrontEndCallbacks {
    std::function<void(std::wstring_view text)> log;
    std::function<void(const ValueTarget& target)> value_changed;
    std::function<void(const std::vector<ValueTarget>& targets)> values_changed;
};

class WindowFrontEnd : public ChangeFrontEnd {
  public:
    WindowFrontEnd(HWND owner, WindowFrontEndCallbacks callbacks)
        : owner_(owner), callbacks_(std::move(callbacks)) {}

    bool ask(QuestionKind kind, std::wstring_view title, std::wstring_view text) override;
    // In a task dialog whose check box stays unticked unless ticked.
    CheckedAnswer ask_with_check(QuestionKind kind, std::wstring_view title, std::wstring_view text,
                                 std::wstring_view check) override;
    void tell_information(std::wstring_view title, std::wstring_view text) override;
    void tell_error(std::wstring_view title, std::wstring_view text) override;
    void log(std::wstring_view text) override;
    void value_changed(const ValueTarget& target) override;
    void values_changed(const std::vector<ValueTarget>& targets) override;
    void command_finished(const ChangeOutcome&) override { end_progress(); }
    // A batch's steps in a progress panel whose Cancel ends it.
    void batch_progress(const BatchProgress& progress) override;
    // A service waited for longer than a moment, in the same panel; its
    // Cancel leaves the wait.
    void service_wait(const ServiceWait& wait) override;

    // Told each step of a batch too (the block of the session's end shows it).
    void on_progress(std::function<void(const BatchProgress&)> told) {
        progress_told_ = std::move(told);
    }
    // A box of the runner is open: the person, not the runner, is awaited.
    // Only before the command's first write: a listing read after it might
    // be older than the write.
    bool waiting_for_person() const noexcept { return boxes_open_ > 0 && !wrote_; }

    // A cancel for the next command: the panel's Cancel requests its stop.
    std::stop_token begin_command();
    void end_progress() {
        progress_.reset();
        progress_step_.reset();
    }

  private:
    // Shows the panel if it is not shown; false when it cannot be made.
    bool show_progress();

    // Counts a box while it is open.
    [[nodiscard]] auto count_box_open() {
        ++boxes_open_;
        return scope_exit([this] { --boxes_open_; });
    }

    HWND owner_;
    WindowFrontEndCallbacks callbacks_;
    int boxes_open_ = 0;
    bool wrote_ = false; // the command changed a value
    // When the window last answered and painted between log lines: every
    // 100 ms is often enough to never look hung, and painting after each of
    // a batch's lines would cost more than the batch.
    ULONGLONG last_answered_ = 0;
    std::stop_source cancel_;
    std::optional<BatchProgressPanel> progress_;
    ULONGLONG progress_shown_ = 0; // when its text last changed
    std::optional<BatchStep> progress_step_;
    std::function<void(const BatchProgress&)> progress_told_;
};
