// Handles the window's part of the journal: the commands of earlier runs that
// did not finish, told at the start, and the end of the session held back
// while a change writes.
#pragma once

#include <windows.h>

class RegistryServiceEditor;

// The journal's commands that did not finish, told in the log once.
void tell_unfinished_commands_in_log(RegistryServiceEditor& editor);
// WM_QUERYENDSESSION and WM_ENDSESSION: held back while a change writes.
LRESULT answer_session_end(RegistryServiceEditor& editor, UINT message, WPARAM wparam);
