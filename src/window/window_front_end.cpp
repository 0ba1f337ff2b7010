#include "window/window_front_end.h"

#include "window/busy_wait.h"

#include "text/display_text.h"

#include <string>

namespace {

// Questions about harm carry the warning sign; the others are plain questions.
UINT question_icon(QuestionKind kind) {
    switch (kind) {
    case QuestionKind::driver_only:
    case QuestionKind::target_warning:
    case QuestionKind::service_warning:
    case QuestionKind::changed_since_confirmation:
        return MB_ICONWARNING;
    default:
        return MB_ICONQUESTION;
    }
}

int show_box(HWND owner, std::wstring_view title, std::wstring_view text, UINT style) {
    const std::wstring shown = shorten_for_display(text);
    const std::wstring caption(title);
    return MessageBoxW(owner, shown.c_str(), caption.c_str(), style);
}

} // namespace

// No is always the default answer, so a stray Return never goes on.
bool WindowFrontEnd::ask(QuestionKind kind, std::wstring_view title, std::wstring_view text) {
    return show_box(owner_, title, text, MB_YESNO | question_icon(kind) | MB_DEFBUTTON2) == IDYES;
}

void WindowFrontEnd::tell_information(std::wstring_view title, std::wstring_view text) {
    show_box(owner_, title, text, MB_ICONINFORMATION | MB_OK);
}

void WindowFrontEnd::tell_error(std::wstring_view title, std::wstring_view text) {
    show_box(owner_, title, text, MB_ICONERROR | MB_OK);
}

void WindowFrontEnd::log(std::wstring_view text) {
    if (callbacks_.log)
        callbacks_.log(text);
    if (GetTickCount64() - last_answered_ >= 100) {
        answer_and_paint();
        last_answered_ = GetTickCount64();
    }
}

void WindowFrontEnd::value_changed(const ValueTarget& target) {
    if (callbacks_.value_changed)
        callbacks_.value_changed(target);
}
