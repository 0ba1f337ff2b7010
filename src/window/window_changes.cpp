#include "window/window_changes.h"

#include "window/busy_wait.h"

#include "system/service_control.h"

#include <exception>

WindowChanges::WindowChanges(
    HWND window, const EditorHooks& hooks, std::function<bool()> is_admin,
    WindowFrontEndCallbacks callbacks,
    std::function<std::shared_ptr<const ServiceSnapshot>()> service_snapshot)
    : window_(window), reg_tool_time_limit_(hooks.reg_tool_time_limit),
      machine_(SystemMachineHooks{
          std::move(is_admin), [this] { return reg_tool_limits(); }, hooks.import_reg_file,
          [this] { while_waiting(); }, std::move(service_snapshot),
          [window](const std::function<void()>& work) { run_while_painting(window, work); }}),
      front_end_(window, std::move(callbacks)), runner_(machine_, front_end_),
      services_([this] { return machine_.is_admin(); }, [this] { while_waiting(); }) {
    runner_.settings().leave_waits = leave_waits_.get_token();
}

ProcessLimits WindowChanges::reg_tool_limits() const {
    ProcessLimits limits;
    limits.time_limit = reg_tool_time_limit_;
    limits.wait = paint_only_waiter(window_);
    return limits;
}

template <typename Run> auto WindowChanges::run_one_command(Run run) {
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
    return run_one_command([&] { return runner_.run(plan); });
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
    return run_one_command([&] {
        return ::run_service_command(
            command, services, services_, front_end_,
            ServiceCommandSettings{SERVICE_STOP_LIMIT, leave_waits_.get_token()});
    });
}

void WindowChanges::close_when_done() {
    close_pending_ = true;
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
}
