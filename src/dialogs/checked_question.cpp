#include "dialogs/checked_question.h"

#include "ui/message_box.h"

#include <commctrl.h>

#include <string>

// Microsoft Learn, "TaskDialogIndirect function (commctrl.h)": the pressed
// button's id comes back in pnButton (IDCANCEL for Escape, Alt+F4 and the
// close box), and pfVerificationFlagChecked receives whether the
// verification check box was ticked when the dialog closed. Microsoft Learn,
// "TASKDIALOGCONFIG structure": nDefaultButton names the default button,
// TDF_ALLOW_DIALOG_CANCELLATION lets Escape and the close box end a dialog
// without a Cancel button, and TDF_POSITION_RELATIVE_TO_WINDOW centres it
// over its owner. Task dialogs need Common Controls 6 (the manifest).
CheckedQuestionAnswer ask_checked_question(HWND owner, std::wstring_view title,
                                           std::wstring_view text, std::wstring_view check) {
    const std::wstring caption(title);
    const std::wstring content(text);
    const std::wstring verification(check);
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hwndParent = owner;
    config.hInstance = GetModuleHandleW(nullptr);
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.dwCommonButtons = TDCBF_YES_BUTTON | TDCBF_NO_BUTTON;
    config.pszWindowTitle = caption.c_str();
    config.pszContent = content.c_str();
    config.pszVerificationText = verification.c_str();
    config.nDefaultButton = IDNO; // a stray Return never goes on
    int button = 0;
    BOOL checked = FALSE;
    if (SUCCEEDED(TaskDialogIndirect(&config, &button, nullptr, &checked)) && button != 0)
        return CheckedQuestionAnswer{button == IDYES, button == IDYES && checked != FALSE};
    const int answer =
        show_message_box(owner, caption, content, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    return CheckedQuestionAnswer{answer == IDYES, false};
}
