// Draws the change runner's questions and outcomes as message boxes owned by the window.
#include "window/window_front_end.h"

#include "ui/message_box.h"
#include "window/busy_wait.h"

#include "dialogs/checked_question.h"

#include "core/service_wait.h"
#include "text/display_text.h"

#include <chrono>
#include <string>

namespace {

// How long a service is waited for before the panel shows it.
constexpr std::chrono::milliseconds SERVICE_WAIT_SHOWN{150};
// How long the panel's steps may pause before log lines paint on their own.
constexpr ULONGLONG STEPS_QUIET_MS = 1000;

// Questions about harm carry the warning sign; the others are plain questions.
UINT question_icon(QuestionKind kind) {
    switch (kind) {
    case QuestionKind::driver_only:
    case QuestionKind::target_warning:
    case QuestionKind::service_warning:
    case QuestionKind::changed_since_confirmation:
        return MB_ICONWARNING;
    case QuestionKind::confirmation:
    case QuestionKind::undo_changed_since:
    case QuestionKind::stop_services:
    case QuestionKind::restore_preview:
    case QuestionKind::per_user_template:
    case QuestionKind::confirmation_with_stop:
        break;
    }
    return MB_ICONQUESTION;
}

} // namespace

// No is always the default answer, so a stray Return never goes on.
bool WindowFrontEnd::ask(QuestionKind kind, std::wstring_view title, std::wstring_view text) {
    end_progress(); // a box is never hidden behind the panel
    const auto open = count_box_open();
    return show_message_box(owner_, title, text, MB_YESNO | question_icon(kind) | MB_DEFBUTTON2) ==
           IDYES;
}

CheckedAnswer WindowFrontEnd::ask_with_check(QuestionKind, std::wstring_view title,
                                             std::wstring_view text, std::wstring_view check) {
    end_progress();
    const auto open = count_box_open();
    const CheckedQuestionAnswer answer =
        ask_checked_question(owner_, title, shorten_for_display(text), check);
    return CheckedAnswer{answer.yes, answer.checked};
}

void WindowFrontEnd::tell_information(std::wstring_view title, std::wstring_view text) {
    end_progress();
    const auto open = count_box_open();
    show_message_box(owner_, title, text, MB_ICONINFORMATION | MB_OK);
}

void WindowFrontEnd::tell_error(std::wstring_view title, std::wstring_view text) {
    end_progress();
    const auto open = count_box_open();
    show_message_box(owner_, title, text, MB_ICONERROR | MB_OK);
}

void WindowFrontEnd::log(std::wstring_view text) {
    if (callbacks_.log)
        callbacks_.log(text);
    // Under the panel each step answers and paints once its count is shown:
    // painting here would show a line the count has not reached. Lines
    // without steps for a second (a long stretch between them) still paint.
    const ULONGLONG quiet = progress_ ? STEPS_QUIET_MS : 100;
    if (GetTickCount64() - last_answered_ >= quiet) {
        answer_and_paint();
        last_answered_ = GetTickCount64();
    }
}

void WindowFrontEnd::values_changed(const std::vector<ValueTarget>& targets) {
    wrote_ = true;
    if (callbacks_.values_changed)
        callbacks_.values_changed(targets);
    else
        ChangeFrontEnd::values_changed(targets);
}

void WindowFrontEnd::value_changed(const ValueTarget& target) {
    wrote_ = true;
    if (callbacks_.value_changed)
        callbacks_.value_changed(target);
}

std::stop_token WindowFrontEnd::begin_command() {
    end_progress();
    wrote_ = false;
    cancel_ = std::stop_source();
    return cancel_.get_token();
}

bool WindowFrontEnd::show_progress() {
    if (progress_)
        return true;
    try {
        progress_.emplace(owner_, cancel_);
        return true;
    } catch (const std::exception&) {
        // No panel: the work goes on as it did before panels existed.
        answer_and_paint();
        return false;
    }
}

// The panel shows within the first step; its text changes at most every
// 100 ms (and with each new kind of step), while every step answers the
// window and takes a Cancel.
void WindowFrontEnd::batch_progress(const BatchProgress& progress) {
    if (progress_told_)
        progress_told_(progress);
    if (!show_progress())
        return;
    const ULONGLONG now = GetTickCount64();
    // The bar at every step: it counts what the log shows when it is painted.
    progress_->show_count(progress.done, progress.total);
    // The counts stay on the text while a step of one long call runs; its
    // name shows below them.
    const bool counted = is_counted_step(progress.step) || !progress_->shows_text();
    if (counted && (progress_step_ != progress.step || now - progress_shown_ >= 100)) {
        progress_->show_text(batch_progress_text(progress));
        progress_shown_ = now;
        progress_step_ = progress.step;
    }
    // The counts a batch announces first, before the untouched save, name no
    // step yet: the step line begins with the step that runs.
    if (progress_->shows_step() || !is_counted_step(progress.step) || progress.done > 0)
        progress_->show_step(batch_step_name(progress.step));
    answer_and_paint();
    last_answered_ = GetTickCount64();
    if (progress_)
        progress_->take_posted_presses();
}

// A service that starts or stops at once shows no panel: it comes at the
// first look after SERVICE_WAIT_SHOWN, within 250 ms of the request.
void WindowFrontEnd::service_wait(const ServiceWait& wait) {
    if (!progress_ && wait.waited < SERVICE_WAIT_SHOWN)
        return;
    if (!show_progress())
        return;
    progress_->show_text(service_wait_text(wait));
    progress_->show_count(static_cast<std::size_t>(wait.waited.count()),
                          static_cast<std::size_t>(wait.limit.count()));
    answer_and_paint();
    if (progress_)
        progress_->take_posted_presses();
}
