// Handles the window's commands through the change runner, one at a time, with the window painted.
#include "window/window_changes.h"

#include "window/busy_wait.h"
#include "handles/scope_exit.h"

#include "core/journal_account.h"

#include <exception>

WindowChanges::WindowChanges(
    HWND window, Computer& computer, WindowFrontEndCallbacks callbacks,
    std::function<std::optional<std::wstring>(const std::wstring& file)> line_after_backup)
    : window_(window),
      waiting_computer_(computer, ComputerWaiting{[window](const std::function<void()>& work) {
                                                      run_while_painting(window, work);
                                                  },
                                                  [this] { while_waiting(); }}),
      journal_(std::make_shared<JournalFile>(computer)), front_end_(window, std::move(callbacks)),
      runner_(waiting_computer_, front_end_) {
    runner_.settings().line_after_backup = std::move(line_after_backup);
    runner_.settings().journal = journal_;
    front_end_.on_progress([this](const BatchProgress& progress) {
        if (session_block_)
            session_block_->tell(progress);
    });
    look_for_journal_undo();
}

std::stop_token WindowChanges::begin_command() {
    const std::stop_token cancel = front_end_.begin_command();
    leave_on_cancel_.reset();
    leave_waits_ = std::stop_source();
    if (closing_.stop_requested())
        leave_waits_.request_stop();
    leave_on_cancel_.emplace(cancel, [source = leave_waits_]() mutable { source.request_stop(); });
    runner_.settings().leave_waits = leave_waits_.get_token();
    return cancel;
}

template <typename Run> auto WindowChanges::run_one_command(Run run) {
    const scope_exit progress_ends([this] { front_end_.end_progress(); });
    running_ = true;
    decltype(run()) result;
    try {
        result = run();
    } catch (...) {
        running_ = false;
        throw;
    }
    running_ = false;
    if (close_pending_)
        PostMessageW(window_, WM_CLOSE, 0, 0);
    return result;
}

ChangeOutcome WindowChanges::run(const ChangePlan& plan, bool backup) {
    runner_.settings().backup = backup;
    runner_.settings().cancel = begin_command();
    const scope_exit block_ends([this] { session_block_.reset(); });
    session_block_.emplace(window_);
    ChangeOutcome outcome = run_one_command([&] { return runner_.run(plan); });
    look_for_journal_undo();
    return outcome;
}

void WindowChanges::look_for_journal_undo() {
    try {
        journal_can_undo_ = command_to_undo(journal_commands(journal_->records())) != nullptr;
    } catch (const std::exception&) {
        journal_can_undo_ = false; // an unreadable journal is told when Undo reads it
    }
}

bool WindowChanges::run_before_command(const std::function<void()>& work) {
    std::exception_ptr failure;
    run_one_command([&] {
        try {
            run_while_painting(window_, work);
        } catch (...) {
            failure = std::current_exception();
        }
        return true;
    });
    // The window is closing: a box about the work would be destroyed unread.
    if (close_pending_)
        return false;
    if (failure)
        std::rethrow_exception(failure);
    return true;
}

ServiceCommandStatus WindowChanges::run_service_command(ServiceCommand command,
                                                        const std::vector<std::wstring>& services) {
    begin_command();
    return run_one_command([&] {
        return ::run_service_command(
            command, services, waiting_computer_, front_end_,
            ServiceCommandSettings{SERVICE_STOP_LIMIT, leave_waits_.get_token()});
    });
}

void WindowChanges::close_when_done() {
    close_pending_ = true;
    closing_.request_stop();
    leave_waits_.request_stop();
}

void WindowChanges::while_waiting() const {
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
        DispatchMessageW(&message);
    // A close (the title bar's button or a posted close) reaches the
    // window, which ends this wait and closes once the command is over.
    while (PeekMessageW(&message, window_, WM_NCMOUSEMOVE, WM_NCMBUTTONDBLCLK, PM_REMOVE))
        DispatchMessageW(&message);
    while (PeekMessageW(&message, window_, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE))
        DispatchMessageW(&message);
    while (PeekMessageW(&message, window_, WM_CLOSE, WM_CLOSE, PM_REMOVE))
        DispatchMessageW(&message);
    // Keys typed while a service is waited for do nothing afterwards.
    drop_input_while_busy();
}
