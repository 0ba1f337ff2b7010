// A Yes/No question with a check box beneath it (a task dialog's
// verification check box): No is the default button, the check box starts
// unticked, and it counts only with Yes.
#pragma once

#include <windows.h>

#include <string_view>

struct CheckedQuestionAnswer {
    bool yes = false;
    bool checked = false;
};

// Owned by `owner`, titled `title`. Should the task dialog not show, the
// question is asked in a message box without the check box (unticked).
CheckedQuestionAnswer ask_checked_question(HWND owner, std::wstring_view title,
                                           std::wstring_view text, std::wstring_view check);
