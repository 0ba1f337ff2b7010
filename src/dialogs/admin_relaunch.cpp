#include "dialogs/admin_relaunch.h"

#include "dialogs/error_text.h"
#include "dialogs/modal_dialog.h"
#include "dialogs/shell_call.h"
#include "system/system_error.h"

#include <shellapi.h>

#include <vector>

namespace {

const wchar_t PROMPT_TITLE[] = L"Administrator Rights Recommended";
const wchar_t PROMPT_HEADING[] = L"Administrator rights are required for proper use.";
const wchar_t PROMPT_MESSAGE[] =
    L"This tool edits Windows service registry values under:\n\n"
    L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\n\n"
    L"Without administrator rights, you can search and read values, but applying changes will "
    L"usually fail.";
const wchar_t RESTART_CAPTION[] = L"Restart as Admin";
const wchar_t CONTINUE_CAPTION[] = L"Continue Without Admin";

const int PROMPT_PADDING = 22;
const int MESSAGE_WRAP_WIDTH = 540;

} // namespace

// ShellExecuteExW without SEE_MASK_DOENVSUBST: a folder name holding "%windir%"
// stays that folder. A failure other than the user declining is raised with
// the system's message, which relaunch_as_admin shows as "Restart failed".
INT_PTR shell_execute_runas(const std::wstring& program_path) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = L"runas";
    info.lpFile = program_path.c_str();
    info.lpParameters = L"";
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info))
        return 33; // accepted: more than 32, as ShellExecuteW reports success
    DWORD code = GetLastError();
    if (code == ERROR_CANCELLED)
        return SE_ERR_ACCESSDENIED; // declined at the elevation prompt: silent
    throw_system_error(code, L"Could not start " + program_path);
}

std::wstring own_executable_path() {
    // The path can be longer than MAX_PATH; grow until it fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            throw_system_error(GetLastError(), L"Could not find the program's own file");
        if (length < buffer.size())
            return std::wstring(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

bool relaunch_as_admin(HWND owner, const ShellRunas& runas) {
    try {
        return runas(own_executable_path()) > 32;
    } catch (const std::exception& error) {
        show_error_box(owner, L"Restart failed",
                       L"Could not restart as administrator:\n\n" + error_text(error));
        return false;
    }
}

AdminPromptChoice show_admin_prompt(HWND owner) {
    ModalDialog dialog(owner, PROMPT_TITLE, PROMPT_PADDING);
    dialog.add_label(PROMPT_HEADING, dialog.ui_font(14), {0, 10});
    dialog.add_wrapped_label(PROMPT_MESSAGE, dialog.default_font(), MESSAGE_WRAP_WIDTH, {0, 18});
    std::vector<HWND> buttons =
        dialog.add_buttons_from_right({CONTINUE_CAPTION, RESTART_CAPTION}, 10);
    HWND restart = buttons[1];
    return dialog.run_modal(restart) == restart ? AdminPromptChoice::RestartAsAdmin
                                                : AdminPromptChoice::ContinueWithoutAdmin;
}
