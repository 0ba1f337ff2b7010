// Handles the main window's keyboard focus: which push button carries the
// default border, and the control that gets the focus back when the window
// comes to the front again.
#pragma once

#include <windows.h>

struct MainWindowControls;

// Return presses the button with the default border: Search from the search
// entry, Read Current Value from the path and value-name fields, a focused
// button itself. Apply writes to the registry and is never the default.
HWND default_button_for_focus(const MainWindowControls& controls);
// Puts the one default border where default_button_for_focus says.
void update_default_button(const MainWindowControls& controls);

// Keeps the keyboard focus on the control that had it when the window comes
// back to the front (after a message box, or switching programs).
class FocusKeeper {
  public:
    // WM_ACTIVATE of `window`; fallback: the control that gets the focus
    // when the one that had it is gone.
    void on_activate(HWND window, WPARAM wparam, HWND fallback);

  private:
    HWND before_ = nullptr;
};
