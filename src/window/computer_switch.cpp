#include "window/computer_switch.h"

#include "core/connection_texts.h"
#include "dialogs/computer_dialogs.h"
#include "window/failure_text.h"
#include "window/main_window.h"

#include <mutex>
#include <thread>

namespace {

// Windows can take long to find out that a name does not resolve; the
// person is not kept waiting longer than this.
constexpr int CONNECT_LIMIT_SECONDS = 30;

// Shared by the window and the thread that connects, so that a cancelled or
// abandoned attempt ends on its own and nothing of it reaches the window.
struct ConnectAttempt {
    std::mutex lock;
    bool ended = false;
    std::shared_ptr<Computer> computer;
    bool administrator = false;
    std::wstring failure;

    bool has_ended() {
        std::lock_guard guard(lock);
        return ended;
    }
};

std::shared_ptr<ConnectAttempt> start_connecting(const ComputerConnector& connect,
                                                 const std::wstring& name) {
    auto attempt = std::make_shared<ConnectAttempt>();
    std::thread([attempt, connect, name] {
        std::shared_ptr<Computer> computer;
        bool administrator = false;
        std::wstring failure;
        try {
            computer = connect(name);
            administrator = computer->is_admin();
        } catch (...) {
            computer.reset();
            failure = current_failure_message();
        }
        std::lock_guard guard(attempt->lock);
        attempt->computer = std::move(computer);
        attempt->administrator = administrator;
        attempt->failure = std::move(failure);
        attempt->ended = true;
    }).detach();
    return attempt;
}

void tell_connection_failed(RegistryServiceEditor& editor, const std::wstring& message) {
    editor.log(L"Connection failed: " + message);
    MessageBoxW(editor.window(), message.c_str(), L"Connection failed", MB_ICONERROR | MB_OK);
}

} // namespace

void connect_to_another_computer(RegistryServiceEditor& editor) {
    const ComputerConnector& connect = editor.hooks().connect;
    if (!connect)
        return;
    const std::optional<std::wstring> current = editor.computer().remote_name();
    const std::optional<std::wstring> typed =
        ask_computer_name(editor.window(), current.value_or(L""));
    if (!typed)
        return;
    const std::wstring name = computer_name_from_typed(*typed);
    std::shared_ptr<ConnectAttempt> attempt;
    try {
        attempt = start_connecting(connect, name);
    } catch (...) {
        tell_connection_failed(editor, current_failure_message());
        return;
    }
    const WaitEnd end = wait_with_cancel(
        editor.window(), L"Connecting", L"Connecting to " + name + L"\u2026",
        [&] { return attempt->has_ended(); }, std::chrono::seconds(CONNECT_LIMIT_SECONDS));
    if (end == WaitEnd::cancelled) {
        editor.log(L"Connection to " + name + L" cancelled; nothing was changed.");
        return;
    }
    if (end == WaitEnd::timed_out) {
        tell_connection_failed(editor, connection_timeout_text(name, CONNECT_LIMIT_SECONDS));
        return;
    }
    std::shared_ptr<Computer> computer;
    bool administrator = false;
    std::wstring failure;
    {
        std::lock_guard guard(attempt->lock);
        computer = attempt->computer;
        administrator = attempt->administrator;
        failure = attempt->failure;
    }
    if (!computer) {
        tell_connection_failed(editor, failure);
        return;
    }
    editor.use_computer(std::move(computer), administrator);
}

void connect_to_this_computer(RegistryServiceEditor& editor) {
    if (!editor.on_another_computer())
        return;
    const std::shared_ptr<Computer>& home = editor.home_computer();
    editor.use_computer(home, home->is_admin());
}
