// What the program's own top-level windows (History, Compare, Properties)
// share: their window class, registered once, and the font Windows uses for
// messages at a DPI.
#pragma once

#include "handles/unique_resource.h"

#include <windows.h>

// Registers class_name with procedure, an arrow cursor and the dialog
// colour, unless this program registered it already; throws SystemError.
void register_window_class_once(const wchar_t* class_name, WNDPROC procedure);

// The message font (NONCLIENTMETRICS' lfMessageFont) at this DPI (Microsoft
// Learn, "SystemParametersInfoForDpi function"); the system's own where
// that call is refused.
unique_hfont message_font(UINT dpi);
