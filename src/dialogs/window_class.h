// What the program's own top-level windows and dialogs share: their window classes,
// each registered once, and the font Windows uses for messages at a DPI.
#pragma once

#include "handles/unique_resource.h"

#include <windows.h>

#include <string>

// How a window class looks: its name, class styles and icon (a resource id of
// this program, 0 for none), and how a failed registration is told (the
// system's text alone when empty). Every class has the arrow cursor and the
// dialog colour.
struct WindowClassLook {
    const wchar_t* name;
    UINT style = 0;
    int icon_resource = 0;
    const wchar_t* registration_failure = L"Could not register the window class";
};

// Where a window is created: position and outer size (CW_USEDEFAULT allowed).
struct WindowPlace {
    int x = CW_USEDEFAULT;
    int y = CW_USEDEFAULT;
    int width = CW_USEDEFAULT;
    int height = CW_USEDEFAULT;
};

// Registers look's class with procedure unless this program registered it
// already; throws SystemError.
void register_window_class_once(const WindowClassLook& look, WNDPROC procedure);

// Throws the SystemError of a CreateWindowExW that failed just now: failure,
// or the system's text alone when failure is empty.
[[noreturn]] void throw_window_creation_failure(const std::wstring& failure);

// The message font (NONCLIENTMETRICS' lfMessageFont) at this DPI (Microsoft
// Learn, "SystemParametersInfoForDpi function"); the system's own where
// that call is refused.
unique_hfont message_font(UINT dpi);
