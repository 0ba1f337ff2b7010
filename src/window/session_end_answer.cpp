// The window's part of the journal: the commands of earlier runs that did
// not finish, told at the start, and the end of the session held back while
// a change writes.
#include "window/session_end_answer.h"

#include "window/main_window.h"

#include "core/journal_account.h"
#include "window/failure_text.h"
#include "window/window_changes.h"

void tell_unfinished_commands_in_log(RegistryServiceEditor& editor) {
    try {
        for (const std::wstring& text : ::tell_unfinished_commands(
                 editor.workspace().changes()->journal(), editor.workspace().computer(), L"Undo"))
            editor.log(text);
    } catch (...) {
        editor.log(L"The journal could not be read or written: " + current_failure_message());
    }
}

// Microsoft Learn, "WM_QUERYENDSESSION message": FALSE asks the system not
// to end the session now; "Shutdown Changes for Windows Vista": the system
// then shows the reason given with ShutdownBlockReasonCreate (SessionEndBlock)
// and lets the person end it anyway. Microsoft Learn, "WM_ENDSESSION
// message": wparam TRUE says the session ends now, whatever was answered.
LRESULT answer_session_end(RegistryServiceEditor& editor, UINT message, WPARAM wparam) {
    const bool writing = editor.workspace().change_running();
    if (message == WM_QUERYENDSESSION) {
        if (!writing)
            return TRUE;
        editor.log(L"Windows asked to end the session while a change writes (" +
                   editor.workspace().changes()->session_end_reason() +
                   L"): the end of the session is held back until it is done.");
        return FALSE;
    }
    if (wparam && writing)
        editor.log(
            L"The session ends while a change writes: the journal keeps its planned values, and "
            L"the next start tells what was written.");
    return 0;
}
