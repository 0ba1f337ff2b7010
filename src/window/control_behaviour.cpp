// Handles the behaviour the main window adds to standard controls.
#include "window/control_behaviour.h"

#include "window/failure_text.h"
#include "window/main_window.h"

#include <commctrl.h>

#include <algorithm>

namespace {

constexpr UINT_PTR SEARCH_ENTRY_SUBCLASS_ID = 1;
constexpr UINT_PTR FRAME_SUBCLASS_ID = 2;
constexpr UINT_PTR DIALOG_KEYS_SUBCLASS_ID = 3;

void make_room_around_text(const RegistryServiceEditor& editor, WPARAM calculate_areas,
                           LPARAM lparam) {
    RECT& client = calculate_areas ? reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam)->rgrc[0]
                                   : *reinterpret_cast<RECT*>(lparam);
    int extra = scale_for_dpi(SEARCH_ENTRY_EXTRA_AT_96, editor.dpi());
    client.top += extra;
    client.bottom = std::max(client.top, client.bottom - extra);
}

// The room around the text belongs to the non-client area, which the edit
// control does not paint; it gets the entry's own background.
void paint_room_around_text(HWND entry, UINT dpi) {
    RECT window_rect;
    GetWindowRect(entry, &window_rect);
    POINT client_origin{0, 0};
    ClientToScreen(entry, &client_origin);
    RECT client;
    GetClientRect(entry, &client);
    int client_top = client_origin.y - window_rect.top;
    int client_bottom = client_top + client.bottom;
    int width = window_rect.right - window_rect.left;
    int height = window_rect.bottom - window_rect.top;
    int edge_x = GetSystemMetricsForDpi(SM_CXEDGE, dpi);
    int edge_y = GetSystemMetricsForDpi(SM_CYEDGE, dpi);
    HBRUSH background = GetSysColorBrush(IsWindowEnabled(entry) ? COLOR_WINDOW : COLOR_BTNFACE);
    HDC dc = GetWindowDC(entry);
    RECT above{edge_x, edge_y, width - edge_x, client_top};
    RECT below{edge_x, client_bottom, width - edge_x, height - edge_y};
    if (above.bottom > above.top)
        FillRect(dc, &above, background);
    if (below.bottom > below.top)
        FillRect(dc, &below, background);
    ReleaseDC(entry, dc);
}

LRESULT CALLBACK search_entry_procedure(HWND entry, UINT message, WPARAM wparam, LPARAM lparam,
                                        UINT_PTR, DWORD_PTR editor_data) {
    auto* editor = reinterpret_cast<RegistryServiceEditor*>(editor_data);
    switch (message) {
    case WM_GETDLGCODE: {
        LRESULT code = DefSubclassProc(entry, message, wparam, lparam);
        const auto* key = reinterpret_cast<const MSG*>(lparam);
        if (key && key->message == WM_KEYDOWN && key->wParam == VK_RETURN)
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_KEYDOWN:
        if (wparam == VK_RETURN) {
            try {
                editor->search_services();
            } catch (...) {
                editor->log(L"Unexpected error: " + current_failure_message());
            }
            return 0;
        }
        break;
    case WM_CHAR:
        if (wparam == L'\r' || wparam == L'\n')
            return 0; // the key did its work on WM_KEYDOWN; no beep
        break;
    case WM_NCCALCSIZE: {
        LRESULT result = DefSubclassProc(entry, message, wparam, lparam);
        make_room_around_text(*editor, wparam, lparam);
        return result;
    }
    case WM_NCPAINT:
        DefSubclassProc(entry, message, wparam, lparam);
        paint_room_around_text(entry, editor->dpi());
        return 0;
    case WM_NCHITTEST: {
        LRESULT hit = DefSubclassProc(entry, message, wparam, lparam);
        return hit == HTNOWHERE || hit == HTBORDER ? HTCLIENT : hit;
    }
    case WM_NCDESTROY:
        RemoveWindowSubclass(entry, search_entry_procedure, SEARCH_ENTRY_SUBCLASS_ID);
        break;
    default:
        break;
    }
    return DefSubclassProc(entry, message, wparam, lparam);
}

// A group box paints only its outline and title; the inside gets the window's
// own background here (the controls on top are clipped out).
LRESULT CALLBACK frame_procedure(HWND frame, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                 DWORD_PTR) {
    if (message == WM_ERASEBKGND) {
        RECT client;
        GetClientRect(frame, &client);
        FillRect(reinterpret_cast<HDC>(wparam), &client, GetSysColorBrush(COLOR_BTNFACE));
        return TRUE;
    }
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(frame, frame_procedure, FRAME_SUBCLASS_ID);
    return DefSubclassProc(frame, message, wparam, lparam);
}

LRESULT CALLBACK dialog_keys_procedure(HWND edit, UINT message, WPARAM wparam, LPARAM lparam,
                                       UINT_PTR, DWORD_PTR) {
    if (message == WM_GETDLGCODE) {
        LRESULT code = DefSubclassProc(edit, message, wparam, lparam);
        const auto* key = reinterpret_cast<const MSG*>(lparam);
        bool tab = key ? key->message == WM_KEYDOWN && key->wParam == VK_TAB : true;
        bool escape = key && key->message == WM_KEYDOWN && key->wParam == VK_ESCAPE;
        if ((tab && !(GetKeyState(VK_CONTROL) & 0x8000)) || escape)
            code &= ~(DLGC_WANTALLKEYS | DLGC_WANTMESSAGE | DLGC_WANTTAB);
        return code;
    }
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(edit, dialog_keys_procedure, DIALOG_KEYS_SUBCLASS_ID);
    return DefSubclassProc(edit, message, wparam, lparam);
}

} // namespace

void let_dialog_keys_leave(HWND multi_line_edit) {
    SetWindowSubclass(multi_line_edit, dialog_keys_procedure, DIALOG_KEYS_SUBCLASS_ID, 0);
}

void add_search_entry_behaviour(HWND entry, RegistryServiceEditor& editor) {
    SetWindowSubclass(entry, search_entry_procedure, SEARCH_ENTRY_SUBCLASS_ID,
                      reinterpret_cast<DWORD_PTR>(&editor));
    SetWindowPos(entry, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void add_frame_background(HWND frame) {
    SetWindowSubclass(frame, frame_procedure, FRAME_SUBCLASS_ID, 0);
}
