// Handles the main window's keyboard focus: the push button with the default
// border, and the control that gets the focus back on activation.
#include "window/focus_keeping.h"

#include "window/main_window.h"

// Return presses the button with the default border: Search from the search
// entry, Read Current Value from the path and value-name fields, a focused
// button itself. Apply writes to the registry and is never the default.
HWND default_button_for_focus(const MainWindowControls& c) {
    HWND focus = GetFocus();
    if (focus == c.search_entry)
        return c.search_button;
    if (focus == c.path_entry || focus == c.value_name_entry)
        return c.read_button;
    if (focus && focus != c.apply_button &&
        (focus == c.search_button || focus == c.show_all_button ||
         focus == c.restart_admin_button || focus == c.read_button))
        return focus;
    return nullptr;
}

void update_default_button(const MainWindowControls& c) {
    HWND wanted = default_button_for_focus(c);
    for (HWND button : {c.search_button, c.show_all_button, c.restart_admin_button, c.read_button,
                        c.apply_button}) {
        if (!button)
            continue;
        LONG style = GetWindowLongW(button, GWL_STYLE);
        DWORD kind = button == wanted ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        if (static_cast<DWORD>(style & BS_TYPEMASK) != kind)
            SendMessageW(button, BM_SETSTYLE, kind | BS_NOTIFY, TRUE);
    }
}

void FocusKeeper::on_activate(HWND window, WPARAM wparam, HWND fallback) {
    if (LOWORD(wparam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(window, focus))
            before_ = focus;
        return;
    }
    // Minimised, or disabled under a modal box that keeps the focus itself.
    if (HIWORD(wparam) || !IsWindowEnabled(window))
        return;
    HWND target = before_;
    if (!target || !IsWindow(target) || !IsChild(window, target))
        target = fallback;
    if (target)
        SetFocus(target);
}
