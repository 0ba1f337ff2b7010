// Backups > Save start types of all services: the file written, verified and logged.
#include "window/save_start_types.h"

#include "window/main_window.h"

#include "ui/message_box.h"
#include "handles/scope_exit.h"
#include "registry_data/errors.h"
#include "core/start_type_file.h"

namespace {

constexpr wchar_t SAVE_TITLE[] = L"Save start types";

} // namespace

void save_start_types_command(HWND owner, Computer& computer,
                              const std::function<void(std::wstring_view)>& log) {
    std::wstring message;
    std::vector<std::wstring> left_out;
    try {
        SavedStartTypes saved;
        {
            // The arrow cursor comes back however the save ends.
            const HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            const scope_exit restore_cursor([previous] { SetCursor(previous); });
            saved = computer.save_all_start_types({});
        }
        message = saved_start_types_message(saved.count, saved.file);
        left_out = saved.left_out;
    } catch (const AppError& error) {
        const std::wstring failure = L"Saving the start types failed: " + error.message();
        log(failure);
        show_error_box(owner, SAVE_TITLE, failure);
        return;
    } catch (const std::exception&) {
        const std::wstring failure =
            L"Saving the start types failed: out of memory or an internal error.";
        log(failure);
        show_error_box(owner, SAVE_TITLE, failure);
        return;
    }
    log(message);
    if (!left_out.empty())
        log(start_types_left_out_text(left_out));
    show_message_box(owner, SAVE_TITLE, message, MB_ICONINFORMATION | MB_OK);
}

void RegistryServiceEditor::save_start_types() {
    save_start_types_command(window_, workspace_.computer(),
                             [this](std::wstring_view text) { log(text); });
}
