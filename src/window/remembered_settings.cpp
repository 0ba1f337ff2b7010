// The window's size, place, column widths and sort, kept between runs under
// the settings key the hooks name (none: nothing is remembered).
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

} // namespace

void RegistryServiceEditor::apply_remembered_settings() {
    if (hooks_.settings_key.empty())
        return;
    WindowSettings settings;
    try {
        settings = decide_window_settings(read_window_settings(hooks_.settings_key));
    } catch (const AppError& error) {
        log(L"Could not read the remembered window settings: " + error.message());
        return;
    }
    place_remembered(settings);
    workspace_.set_windows_names(settings.windows_names);
    if (settings.column_widths) {
        tree_.use_column_widths_at_96(*settings.column_widths, dpi_);
        tree_.stretch_last_column(dpi_);
    }
    if (settings.added_columns)
        tree_.show_added_columns(AddedColumns::from_bits(*settings.added_columns), dpi_);
    if (settings.sort) {
        workspace_.sort().choose(settings.sort->column);
        if (settings.sort->descending)
            workspace_.sort().reverse();
        update_column_headings();
    }
}

// Size first (in this DPI's pixels, at most the work area), then the place
// when its title bar lands on a monitor; otherwise the place stays where the
// system put the window.
void RegistryServiceEditor::place_remembered(const WindowSettings& settings) {
    RECT now{};
    GetWindowRect(window_, &now);
    const RECT work = work_area();
    int width = now.right - now.left;
    int height = now.bottom - now.top;
    if (settings.size) {
        width = std::min<int>(from_96_dpi(settings.size->width, dpi_), work.right - work.left);
        height = std::min<int>(from_96_dpi(settings.size->height, dpi_), work.bottom - work.top);
    }
    int x = now.left;
    int y = now.top;
    if (settings.position) {
        const RECT wanted{settings.position->x, settings.position->y, settings.position->x + width,
                          settings.position->y + height};
        if (title_bar_on_a_monitor(wanted, dpi_)) {
            x = wanted.left;
            y = wanted.top;
        } else {
            log(L"The remembered window position is on no screen now; it is not used.");
        }
    }
    SetWindowPos(window_, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

WindowSettings RegistryServiceEditor::settings_to_remember() const {
    WindowSettings settings;
    const RECT rect = normal_window_rect(window_);
    settings.position = ScreenPoint{rect.left, rect.top};
    settings.size =
        SizeAt96{to_96_dpi(rect.right - rect.left, dpi_), to_96_dpi(rect.bottom - rect.top, dpi_)};
    settings.column_widths = tree_.column_widths_at_96(dpi_);
    settings.added_columns = tree_.added_columns().bits();
    if (workspace_.sort().column())
        settings.sort = RememberedSort{*workspace_.sort().column(), workspace_.sort().descending()};
    settings.windows_names = workspace_.windows_names();
    return settings;
}

// Called as the window goes; a key that cannot be written costs only the
// memory of this run.
void RegistryServiceEditor::remember_settings() const {
    // A window that failed while it was being made has nothing worth keeping.
    if (hooks_.settings_key.empty() || !widgets_created_)
        return;
    try {
        write_window_settings(hooks_.settings_key, stored_form(settings_to_remember()));
    } catch (const AppError&) {
        // Nothing to tell: the window is closing.
    }
}
