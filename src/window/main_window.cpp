// Handles the main window itself: its creation, its messages and the switch of computer.
#include "window/main_window.h"
#include "ui/message_box.h"
#include "window/remembered_settings.h"
#include "window/session_end_answer.h"
#include "window/service_properties.h"

#include "core/connection_texts.h"
#include "dialogs/admin_relaunch.h"
#include "dialogs/help_menu.h"
#include "registry_data/errors.h"
#include "system/system_error.h"
#include "text/display_text.h"
#include "window/control_ids.h"
#include "window/failure_text.h"

#include "resource_ids.h"

#include <app_config.h>

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

constexpr wchar_t WINDOW_CLASS_NAME[] = L"VirelakDorvanelMainWindow";
constexpr wchar_t WINDOW_TITLE[] =
    L"Virelak Windows Dorvanel " DORVANEL_VERSION_TEXT L" by " DORVANEL_AUTHOR;

UINT timer_milliseconds(std::chrono::milliseconds delay) {
    if (delay.count() < USER_TIMER_MINIMUM)
        return USER_TIMER_MINIMUM;
    if (delay.count() > USER_TIMER_MAXIMUM)
        return USER_TIMER_MAXIMUM;
    return static_cast<UINT>(delay.count());
}

// Started without administrator rights: offers the relaunch.
void check_admin_on_startup(RegistryServiceEditor& editor) {
    if (editor.workspace().administrator())
        return;
    if (show_admin_prompt(editor.window()) == AdminPromptChoice::ContinueWithoutAdmin) {
        editor.log(L"User continued without administrator rights.");
        return;
    }
    if (relaunch_as_admin(editor.window(), editor.hooks().shell_runas))
        DestroyWindow(editor.window());
}

void restart_admin_clicked(RegistryServiceEditor& editor) {
    if (relaunch_as_admin(editor.window(), editor.hooks().shell_runas))
        DestroyWindow(editor.window());
}

} // namespace

RegistryServiceEditor::RegistryServiceEditor(HINSTANCE instance, EditorHooks hooks,
                                             std::shared_ptr<Computer> computer)
    : instance_(instance), hooks_(std::move(hooks)), workspace_(std::move(computer)),
      table_view_(
          workspace_, [this](std::wstring_view text) { log(text); },
          [this] {
              // What the manager said last, at once; a read for the new rows follows.
              manager_cells_.fill(tree(), [this](const std::wstring& key) {
                  return workspace_.found_service(key);
              });
              read_manager_cells_now();
          },
          [this] { update_status_bar(); }) {
    create_window({WINDOW_CLASS_NAME, CS_HREDRAW | CS_VREDRAW, IDI_APP_ICON, L""}, 0, WINDOW_TITLE,
                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, {}, nullptr, true, L"");
    try {
        dpi_ = window_dpi(window_);
        workspace_.host_changes([this](Computer& on) { return make_changes(on); });
        set_window_icon_from(resource_path(APP_ICON_FILE));
        place_at_start_size();
        setup_styles();
        create_menu();
        create_widgets();
        apply_remembered_settings(*this);
        if (workspace_.administrator()) {
            log(L"Running as administrator.");
        } else {
            log(L"Started without administrator rights. Searching may work, but applying "
                L"changes to HKLM will usually fail.");
            SetTimer(window_, STARTUP_PROMPT_TIMER, timer_milliseconds(hooks_.startup_prompt_delay),
                     nullptr);
        }
        tell_unfinished_commands_in_log(*this);
        start_following_service_changes();
        start_warm_up_scan();
        if (hooks_.status_refresh_period.count() > 0)
            SetTimer(window_, STATUS_REFRESH_TIMER,
                     timer_milliseconds(hooks_.status_refresh_period), nullptr);
    } catch (...) {
        DestroyWindow(window_);
        throw;
    }
}

std::unique_ptr<WindowChanges> RegistryServiceEditor::make_changes(Computer& computer) {
    return std::make_unique<WindowChanges>(
        window_, computer,
        WindowFrontEndCallbacks{
            [this](std::wstring_view text) { log(text); },
            [this](const ValueTarget& target) { show_changed_value(target); },
            [this](const std::vector<ValueTarget>& targets) { show_changed_values(targets); }},
        hooks_.line_after_backup);
}

void RegistryServiceEditor::use_computer(std::shared_ptr<Computer> computer, bool administrator) {
    // The old computer lives on in any search worker still reading it.
    const ComputerSwitch switched = workspace_.use_computer(std::move(computer), administrator);
    if (!switched.switched)
        return; // the window takes no command while one runs
    manager_cells_.forget();
    start_following_service_changes();
    const std::optional<std::wstring> name = workspace_.computer().remote_name();
    SetWindowTextW(window_, name ? title_on_computer(*name, WINDOW_TITLE).c_str() : WINDOW_TITLE);
    current_value_line_.set_text(L"");
    update_status_bar();
    log(name ? L"Connected to " + *name + L": the table, reads, changes and backups are now " +
                   L"those of " + *name + L"."
             : std::wstring(L"Back on this computer."));
    if (switched.undo_lost)
        log(L"The last change can no longer be undone from here; its backups stay in the "
            L"backups folder.");
    if (!administrator)
        log(name ? L"This account is not an administrator on " + *name +
                       L": changes there will usually fail."
                 : std::wstring(L"Not running as administrator: changes will usually fail."));
    show_all_services();
}

RegistryServiceEditor::~RegistryServiceEditor() {
    destroy_window();
}

void RegistryServiceEditor::show(int show_command) {
    ShowWindow(window_, show_command);
    UpdateWindow(window_);
    SetForegroundWindow(window_);
    SetFocus(controls_.search_entry);
}

bool RegistryServiceEditor::translate_dialog_keys(MSG& message) {
    if (!window_ || (message.hwnd != window_ && !IsChild(window_, message.hwnd)))
        return false;
    row_tip_.track(message, tree());
    if (handle_shortcut(message))
        return true;
    bool handled = IsDialogMessageW(window_, &message) != FALSE;
    // The system marks every push button Tab lands on as default and never
    // takes it back outside a dialog; put the one border where it belongs.
    if (handled)
        update_default_button(controls_);
    return handled;
}

void RegistryServiceEditor::create_menu() {
    SetMenu(window_, create_main_menu_bar(can_open_backups_folder()));
}

void RegistryServiceEditor::update_status_bar() {
    if (!status_bar_.handle())
        return;
    status_bar_.show_counts(tree().rows().size(), tree().selected_count(),
                            workspace_.found_count_beside_filter());
    status_bar_.show_rights(workspace_.administrator(), workspace_.computer().remote_name());
}

void RegistryServiceEditor::handle_failure() {
    log(L"Unexpected error: " + current_failure_message());
}

LRESULT RegistryServiceEditor::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wparam) == 0) // button clicks and menu commands
            handle_command(LOWORD(wparam));
        if (lparam) // a control's notification: the focus may have moved
            update_default_button(controls_);
        return 0;
    case WM_NOTIFY: {
        const auto& header = *reinterpret_cast<const NMHDR*>(lparam);
        if (header.code == NM_SETFOCUS)
            update_default_button(controls_);
        if (row_tip_.is(header.hwndFrom))
            return row_tip_.answer(header, lparam, [this](size_t row, ServiceColumn column) {
                return row_tip_text(row, column);
            });
        return handle_notify(header, lparam);
    }
    case WM_NEXTDLGCTL: { // Tab, and the access keys of labels
        HWND next = LOWORD(lparam) ? reinterpret_cast<HWND>(wparam)
                                   : GetNextDlgTabItem(window_, GetFocus(), wparam != 0);
        if (next) {
            SetFocus(next);
            if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
                SendMessageW(next, EM_SETSEL, 0, -1);
        }
        update_default_button(controls_);
        return 0;
    }
    case WM_CONTEXTMENU:
        if (reinterpret_cast<HWND>(wparam) == tree().handle()) {
            POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
            if (lparam == -1) { // from the keyboard
                MSG key{tree().handle(), WM_KEYDOWN, VK_APPS, 0, 0, {}};
                handle_shortcut(key);
            } else {
                show_table_menu(at);
            }
            return 0;
        }
        if (handle_context_menu(reinterpret_cast<HWND>(wparam), lparam))
            return 0;
        return DefWindowProcW(window_, message, wparam, lparam);
    case WM_INITMENUPOPUP:
        update_menu_items(reinterpret_cast<HMENU>(wparam), *this);
        return 0;
    case WM_SIZE:
        layout();
        return 0;
    case WM_GETMINMAXINFO: {
        // At most three quarters of the work area, so that at high scaling
        // on a small screen the window can still sit beside another.
        SIZE minimum = window_size_for_client(scaled(1040), scaled(660));
        RECT work = work_area();
        auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
        limits->ptMinTrackSize =
            POINT{std::min<LONG>(minimum.cx, (work.right - work.left) * 3 / 4),
                  std::min<LONG>(minimum.cy, (work.bottom - work.top) * 3 / 4)};
        // Maximised: the work area, the sizing border hanging just outside it.
        MONITORINFO monitor{};
        monitor.cbSize = sizeof(monitor);
        if (GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor)) {
            // The border the window really has: the system may draw it for
            // another DPI than the one the window lays out for.
            RECT frame{};
            GetWindowRect(window_, &frame);
            POINT client_origin{0, 0};
            ClientToScreen(window_, &client_origin);
            int border = std::max<int>(0, client_origin.x - frame.left);
            limits->ptMaxPosition = POINT{work.left - monitor.rcMonitor.left - border,
                                          work.top - monitor.rcMonitor.top - border};
            limits->ptMaxSize =
                POINT{work.right - work.left + 2 * border, work.bottom - work.top + 2 * border};
        }
        return 0;
    }
    case WM_DPICHANGED:
        change_dpi(LOWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
        return 0;
    case WM_TIMER:
        if (wparam == STARTUP_PROMPT_TIMER) {
            KillTimer(window_, STARTUP_PROMPT_TIMER);
            check_admin_on_startup(*this);
        } else if (wparam == STATUS_REFRESH_TIMER) {
            read_service_states_in_background();
        } else if (wparam == LISTING_FOLLOW_TIMER && follower_) {
            // A box of a change is modal to the person, not to the rows.
            follower_->on_timer(
                !(workspace_.change_running() && !workspace_.changes()->waiting_for_person()));
        } else if (wparam == CHANGED_ROWS_MARK_TIMER) {
            KillTimer(window_, CHANGED_ROWS_MARK_TIMER);
            tree().clear_marks();
        }
        return 0;
    case WM_SERVICES_CHANGED:
        if (follower_)
            follower_->on_changed();
        return 0;
    case WM_SERVICE_LISTING_READ:
        show_listing_read(wparam, lparam);
        return 0;
    case WM_SERVICE_STATES_READ:
        show_service_states_read(wparam, lparam);
        return 0;
    case WM_SEARCH_OUTCOME:
        handle_search_outcome(lparam);
        return 0;
    case WM_TABLE_SELECTION_CHANGED:
        table_view_.selection_change_taken();
        update_status_bar();
        on_tree_select();
        return 0;
    case WM_ACTIVATE:
        focus_keeper_.on_activate(window_, wparam, controls_.search_entry);
        return 0;
    case WM_DESTROY:
        remember_settings(*this);
        KillTimer(window_, STARTUP_PROMPT_TIMER);
        KillTimer(window_, STATUS_REFRESH_TIMER);
        KillTimer(window_, CHANGED_ROWS_MARK_TIMER);
        if (follower_) {
            follower_->stop();
            follower_->discard_queued();
        }
        search_workers_.stop_and_discard_queued(window_);
        ServiceStatesReader::discard_queued(window_);
        if (end_program_when_closed_)
            PostQuitMessage(0);
        return 0;
    case WM_QUERYENDSESSION:
    case WM_ENDSESSION:
        return answer_session_end(*this, message, wparam);
    case WM_CLOSE:
        // A command's boxes are never destroyed unread: the close waits for it.
        if (workspace_.change_running()) {
            workspace_.changes()->close_when_done();
            return 0;
        }
        return DefWindowProcW(window_, message, wparam, lparam);
    default:
        return DefWindowProcW(window_, message, wparam, lparam);
    }
}

void RegistryServiceEditor::handle_command(UINT id) {
    switch (id) {
    case IDC_SEARCH_BUTTON:
        search_services();
        break;
    case IDC_SHOW_ALL_BUTTON:
        show_all_services();
        break;
    case IDC_RESTART_ADMIN_BUTTON:
        restart_admin_clicked(*this);
        break;
    case IDC_READ_BUTTON:
        refresh_current_value();
        break;
    case IDC_APPLY_BUTTON:
        apply_value();
        break;
    case IDOK: // Return where no button is the default
        if (HWND focus = GetFocus();
            focus == controls_.path_entry || focus == controls_.value_name_entry)
            refresh_current_value();
        else if (focus == tree().handle())
            open_service_properties(*this); // the table's own Return: nothing else uses it
        break;
    case IDCANCEL: // Escape
        if (GetFocus() == controls_.search_entry)
            set_search_var(L"");
        break;
    default:
        run_command(id);
        break;
    }
}

LRESULT RegistryServiceEditor::handle_notify(const NMHDR& header, LPARAM lparam) {
    if (header.hwndFrom != tree().handle())
        return 0;
    switch (header.code) {
    case LVN_GETDISPINFOW:
        tree().fill_display_info(*reinterpret_cast<NMLVDISPINFOW*>(lparam));
        return 0;
    case NM_CUSTOMDRAW:
        return tree().custom_draw(*reinterpret_cast<NMLVCUSTOMDRAW*>(lparam));
    case LVN_GETEMPTYMARKUP:
        return tree().fill_empty_markup(*reinterpret_cast<NMLVEMPTYMARKUP*>(lparam)) ? TRUE : FALSE;
    case LVN_ODFINDITEMW:
        return tree().find_row(*reinterpret_cast<const NMLVFINDITEMW*>(lparam));
    case NM_DBLCLK: {
        // A double click anywhere on a row, not on the space below the rows:
        // iItem is set only for the first column's label, so the row is
        // found by a hit test (Microsoft Learn, "NM_DBLCLK (list view)
        // notification code").
        LVHITTESTINFO hit{};
        hit.pt = reinterpret_cast<const NMITEMACTIVATE*>(lparam)->ptAction;
        if (ListView_SubItemHitTest(tree().handle(), &hit) >= 0)
            open_service_properties(*this);
        return 0;
    }
    case LVN_COLUMNCLICK: {
        const auto& view = *reinterpret_cast<const NMLISTVIEW*>(lparam);
        if (view.iSubItem >= 0 && static_cast<size_t>(view.iSubItem) < SERVICE_COLUMN_COUNT)
            table_view_.click_heading(static_cast<ServiceColumn>(view.iSubItem));
        return 0;
    }
    case LVN_ITEMCHANGED: {
        const auto& view = *reinterpret_cast<const NMLISTVIEW*>(lparam);
        bool selection_changed = ((view.uOldState ^ view.uNewState) & LVIS_SELECTED) != 0;
        if ((view.uChanged & LVIF_STATE) && (selection_changed || view.iItem == -1))
            table_view_.note_selection_changed(window_);
        return 0;
    }
    case LVN_ODSTATECHANGED: {
        const auto& change = *reinterpret_cast<const NMLVODSTATECHANGE*>(lparam);
        if ((change.uOldState ^ change.uNewState) & LVIS_SELECTED)
            table_view_.note_selection_changed(window_);
        return 0;
    }
    default:
        return 0;
    }
}

// The "Current value:" line's menu; false for every other control.
bool RegistryServiceEditor::handle_context_menu(HWND target, LPARAM screen_point) {
    if (!target || target != current_value_line_.label())
        return false;
    try {
        current_value_line_.show_context_menu(
            window_, POINT{GET_X_LPARAM(screen_point), GET_Y_LPARAM(screen_point)});
    } catch (...) {
        log(L"Copy failed: " + current_failure_message());
    }
    return true;
}

int run_registry_service_editor(HINSTANCE instance, int show, std::shared_ptr<Computer> computer,
                                ComputerConnector connect) {
    INITCOMMONCONTROLSEX common_controls{sizeof(common_controls),
                                         ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&common_controls);
    try {
        EditorHooks hooks = EditorHooks::system();
        hooks.connect = std::move(connect);
        RegistryServiceEditor editor(instance, std::move(hooks), std::move(computer));
        editor.end_program_when_closed();
        editor.show(show);
        MSG message{};
        BOOL got = 0;
        while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
            if (editor.translate_dialog_keys(message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        return got < 0 ? EXIT_FAILURE : static_cast<int>(message.wParam);
    } catch (const AppError& error) {
        show_error_box(nullptr, L"Virelak Windows Dorvanel", error.message());
        return EXIT_FAILURE;
    }
}
