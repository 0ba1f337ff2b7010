// Handles Backups → "Save start types of all services…".
#include "window/start_types_command.h"

#include "registry_data/errors.h"
#include "core/start_type_file.h"
#include "text/display_text.h"

namespace {

constexpr wchar_t SAVE_TITLE[] = L"Save start types";

// The arrow cursor comes back however the save ends.
class WaitCursor {
  public:
    WaitCursor() : previous_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(previous_); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    HCURSOR previous_;
};

} // namespace

void save_start_types_command(HWND owner, Computer& computer,
                              const std::function<void(std::wstring_view)>& log) {
    std::wstring message;
    std::vector<std::wstring> left_out;
    try {
        SavedStartTypes saved;
        {
            WaitCursor wait;
            saved = computer.save_all_start_types({});
        }
        message = saved_start_types_message(saved.count, saved.file);
        left_out = saved.left_out;
    } catch (const AppError& error) {
        const std::wstring failure = L"Saving the start types failed: " + error.message();
        log(failure);
        MessageBoxW(owner, shorten_for_display(failure).c_str(), SAVE_TITLE, MB_ICONERROR | MB_OK);
        return;
    } catch (const std::exception&) {
        const std::wstring failure =
            L"Saving the start types failed: out of memory or an internal error.";
        log(failure);
        MessageBoxW(owner, failure.c_str(), SAVE_TITLE, MB_ICONERROR | MB_OK);
        return;
    }
    log(message);
    if (!left_out.empty())
        log(start_types_left_out_text(left_out));
    MessageBoxW(owner, shorten_for_display(message).c_str(), SAVE_TITLE,
                MB_ICONINFORMATION | MB_OK);
}
