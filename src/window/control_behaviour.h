// Behaviour the main window adds to standard controls.
#pragma once

#include <windows.h>

class RegistryServiceEditor;

// Pixels at 96 DPI inside the search entry, above and below its text.
inline constexpr int SEARCH_ENTRY_EXTRA_AT_96 = 10;

// Return in the entry starts editor.search_services(), without the beep; the
// text gets SEARCH_ENTRY_EXTRA_AT_96 (scaled) of room above and below.
void add_search_entry_behaviour(HWND entry, RegistryServiceEditor& editor);
// A labelled frame (group box) painted with the window's background inside.
void add_frame_background(HWND frame);
// A multi-line edit (the log) that lets Tab, Shift+Tab and Escape go to the
// window's keyboard handling instead of keeping them: focus can leave it.
void let_dialog_keys_leave(HWND multi_line_edit);
