// Handles File → "Connect to another computer…" and "Connect to this computer".
#include "window/computer_switch.h"

#include "ui/message_box.h"
#include "core/connection_attempt.h"
#include "core/connection_texts.h"
#include "dialogs/computer_dialogs.h"
#include "window/failure_text.h"
#include "window/main_window.h"

#include <optional>

namespace {

void tell_connection_failed(RegistryServiceEditor& editor, const std::wstring& message) {
    editor.log(L"Connection failed: " + message);
    show_error_box(editor.window(), L"Connection failed", message);
}

} // namespace

void connect_to_another_computer(RegistryServiceEditor& editor) {
    const ComputerConnector& connect = editor.hooks().connect;
    if (!connect)
        return;
    const std::optional<std::wstring> current = editor.workspace().computer().remote_name();
    const std::optional<std::wstring> typed =
        ask_computer_name(editor.window(), current.value_or(L""));
    if (!typed)
        return;
    const std::wstring name = computer_name_from_typed(*typed);
    std::optional<ConnectionAttempt> attempt;
    try {
        attempt.emplace(connect, name);
    } catch (...) {
        tell_connection_failed(editor, current_failure_message());
        return;
    }
    const WaitEnd end = wait_with_cancel(
        editor.window(), L"Connecting", L"Connecting to " + name + L"\u2026",
        [&] { return attempt->ended(); }, CONNECTION_LIMIT);
    if (end == WaitEnd::cancelled) {
        editor.log(L"Connection to " + name + L" cancelled; nothing was changed.");
        return;
    }
    if (end == WaitEnd::timed_out) {
        tell_connection_failed(editor,
                               connection_timeout_text(name, int(CONNECTION_LIMIT.count())));
        return;
    }
    ConnectedComputer connected;
    try {
        connected = attempt->result();
    } catch (...) {
        tell_connection_failed(editor, current_failure_message());
        return;
    }
    editor.use_computer(std::move(connected.computer), connected.administrator);
}

void connect_to_this_computer(RegistryServiceEditor& editor) {
    if (!editor.workspace().on_another_computer())
        return;
    const std::shared_ptr<Computer>& home = editor.workspace().home_computer();
    editor.use_computer(home, home->is_admin());
}
