// The window's size, place, column widths and sort, kept between runs under
// the settings key the hooks name (none: nothing is remembered).
#include "window/remembered_settings.h"

#include "window/main_window.h"

#include "registry_data/errors.h"
#include "system/window_settings_store.h"

#include <algorithm>

namespace {

// The strip along the window's top, where its title bar is: a window whose
// strip is on no monitor cannot be grabbed and moved back by the mouse.
// MonitorFromRect with MONITOR_DEFAULTTONULL answers NULL for a rectangle that
// intersects no display monitor (Microsoft Learn: "MonitorFromRect function
// (winuser.h)").
bool title_bar_on_a_monitor(const RECT& window, UINT dpi) {
    const int strip = scale_for_dpi(32, dpi);
    RECT title{window.left, window.top, window.right, window.top + strip};
    return MonitorFromRect(&title, MONITOR_DEFAULTTONULL) != nullptr;
}

// The window's size and place when it is neither minimised nor maximised.
RECT normal_window_rect(HWND window) {
    RECT rect{};
    if (!IsIconic(window) && !IsZoomed(window)) {
        GetWindowRect(window, &rect);
        return rect;
    }
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    GetWindowPlacement(window, &placement);
    return placement.rcNormalPosition;
}

// Size first (in this DPI's pixels, at most the work area), then the place
// when its title bar lands on a monitor; otherwise the place stays where the
// system put the window.
void place_remembered(RegistryServiceEditor& editor, const WindowSettings& settings) {
    RECT now{};
    GetWindowRect(editor.window(), &now);
    const RECT work = editor.work_area();
    int width = now.right - now.left;
    int height = now.bottom - now.top;
    if (settings.size) {
        width =
            std::min<int>(from_96_dpi(settings.size->width, editor.dpi()), work.right - work.left);
        height =
            std::min<int>(from_96_dpi(settings.size->height, editor.dpi()), work.bottom - work.top);
    }
    int x = now.left;
    int y = now.top;
    if (settings.position) {
        const RECT wanted{settings.position->x, settings.position->y, settings.position->x + width,
                          settings.position->y + height};
        if (title_bar_on_a_monitor(wanted, editor.dpi())) {
            x = wanted.left;
            y = wanted.top;
        } else {
            editor.log(L"The remembered window position is on no screen now; it is not used.");
        }
    }
    SetWindowPos(editor.window(), nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

WindowSettings settings_to_remember(const RegistryServiceEditor& editor) {
    WindowSettings settings;
    const RECT rect = normal_window_rect(editor.window());
    settings.position = ScreenPoint{rect.left, rect.top};
    settings.size = SizeAt96{to_96_dpi(rect.right - rect.left, editor.dpi()),
                             to_96_dpi(rect.bottom - rect.top, editor.dpi())};
    settings.column_widths = editor.tree().column_widths_at_96(editor.dpi());
    settings.added_columns = editor.tree().added_columns().bits();
    settings.added_column_widths = editor.tree().added_column_widths_at_96(editor.dpi());
    if (editor.workspace().sort().column())
        settings.sort = RememberedSort{*editor.workspace().sort().column(),
                                       editor.workspace().sort().descending()};
    settings.windows_names = editor.workspace().windows_names();
    return settings;
}

} // namespace

void apply_remembered_settings(RegistryServiceEditor& editor) {
    if (editor.hooks().settings_key.empty())
        return;
    WindowSettings settings;
    try {
        settings = decide_window_settings(read_window_settings(editor.hooks().settings_key));
    } catch (const AppError& error) {
        editor.log(L"Could not read the remembered window settings: " + error.message());
        return;
    }
    place_remembered(editor, settings);
    editor.workspace().set_windows_names(settings.windows_names);
    if (settings.column_widths) {
        editor.tree().use_column_widths_at_96(*settings.column_widths, editor.dpi());
        editor.tree().stretch_last_column(editor.dpi());
    }
    if (settings.added_column_widths)
        editor.tree().use_added_column_widths_at_96(*settings.added_column_widths, editor.dpi());
    if (settings.added_columns)
        editor.tree().show_added_columns(AddedColumns::from_bits(*settings.added_columns),
                                         editor.dpi());
    if (settings.sort) {
        editor.workspace().sort().choose(settings.sort->column);
        if (settings.sort->descending)
            editor.workspace().sort().reverse();
        editor.table_view().update_headings();
    }
}

// Called as the window goes; a key that cannot be written costs only the
// memory of this run.
void remember_settings(const RegistryServiceEditor& editor) {
    // A window that failed while it was being made has nothing worth keeping.
    if (editor.hooks().settings_key.empty() || !editor.widgets_created())
        return;
    try {
        write_window_settings(editor.hooks().settings_key,
                              stored_form(settings_to_remember(editor)));
    } catch (const AppError&) {
        // Nothing to tell: the window is closing.
    }
}
