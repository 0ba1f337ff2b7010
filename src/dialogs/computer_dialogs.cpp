#include "dialogs/computer_dialogs.h"

#include "ui/message_box.h"
#include "dialogs/modal_dialog.h"
#include "ui/ui_support.h"

namespace {

constexpr int PADDING = 14;
constexpr int FIELD_WIDTH = 360;
constexpr std::chrono::milliseconds LOOK_EVERY{100};

// Blanks and backslashes alone name no computer.
bool holds_no_name(const std::wstring& typed) {
    return typed.find_first_not_of(L" \t\\") == std::wstring::npos;
}

} // namespace

std::optional<std::wstring> ask_computer_name(HWND owner, const std::wstring& last_name) {
    ModalDialog dialog(owner, L"Connect to another computer", PADDING);
    HFONT font = dialog.default_font();
    dialog.add_label(L"Computer name or address, for example SERVER01, \\\\SERVER01 or 10.0.0.5:",
                     font, {0, 6});
    HWND field = dialog.add_text_field(last_name, FIELD_WIDTH);
    dialog.add_wrapped_label(L"Its Remote Registry service must be running, its firewall must "
                             L"allow remote service management, and this account must be an "
                             L"administrator there.",
                             font, FIELD_WIDTH, {10, 0});
    // Connect, then Cancel at the right end, as Windows' dialogs place OK and Cancel.
    const HWND connect_button =
        dialog.add_buttons_from_right({L"Cancel", L"Connect"}, 8, {14, 0})[1];
    // An empty name is told, and the dialog stays for the name to be typed.
    dialog.end_only_when(connect_button, [&dialog, field] {
        if (!holds_no_name(window_text(field)))
            return true;
        show_message_box(dialog.window(), L"Connect to another computer", EMPTY_COMPUTER_NAME_TEXT,
                         MB_OK | MB_ICONWARNING);
        SetFocus(field);
        return false;
    });
    SendMessageW(field, EM_SETSEL, 0, -1);
    // Return in the field presses Connect, the default button.
    if (dialog.run_modal(field, connect_button) != connect_button)
        return std::nullopt;
    const std::wstring typed = dialog.text_entered(field);
    if (holds_no_name(typed))
        return std::nullopt;
    return typed;
}

WaitEnd wait_with_cancel(HWND owner, const std::wstring& title, const std::wstring& text,
                         const std::function<bool()>& done, std::chrono::milliseconds limit) {
    ModalDialog dialog(owner, title, PADDING);
    dialog.add_label(text, dialog.default_font(), {0, 14});
    HWND cancel = dialog.add_buttons_from_right({L"Cancel"}, 0)[0];
    const auto deadline = std::chrono::steady_clock::now() + limit;
    WaitEnd end = WaitEnd::cancelled;
    dialog.every(LOOK_EVERY, [&] {
        if (done())
            end = WaitEnd::done;
        else if (std::chrono::steady_clock::now() >= deadline)
            end = WaitEnd::timed_out;
        return end != WaitEnd::cancelled;
    });
    if (done()) // it may have ended before the dialog was shown
        return WaitEnd::done;
    dialog.run_modal(cancel);
    return end;
}
