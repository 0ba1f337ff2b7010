// The window's controls, created in reading order (which is also the Tab
// order), and the fonts of the named styles.
#include "window/main_window.h"

#include "system/system_error.h"
#include "registry_data/start_types.h"
#include "window/control_behaviour.h"
#include "window/control_ids.h"

#include <commctrl.h>

#include <initializer_list>

namespace {

constexpr wchar_t SEARCH_HELP_TEXT[] =
    L"Search by service name, display name, description, or executable path.";
constexpr wchar_t SEARCH_TIP_TEXT[] =
    L"Tip: click a table header to sort. Click it again to reverse the order.";

} // namespace

HWND RegistryServiceEditor::create_control(const wchar_t* class_name, const wchar_t* text,
                                           DWORD style, int id, DWORD ex_style) {
    HWND control = CreateWindowExW(ex_style, class_name, text, WS_CHILD | WS_VISIBLE | style, 0, 0,
                                   0, 0, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   instance_, nullptr);
    if (!control)
        throw_system_error(static_cast<LONG>(GetLastError()));
    return control;
}

void RegistryServiceEditor::setup_styles() {
    WindowFonts fonts;
    fonts.base = create_ui_font(0, dpi_);
    fonts.search_frame_title = create_ui_font(15, dpi_);
    fonts.search_help = create_ui_font(11, dpi_);
    fonts.search_entry = create_ui_font(20, dpi_);
    fonts.search_button = create_ui_font(13, dpi_);
    fonts.secondary_button = create_ui_font(10, dpi_);
    // Controls still hold the old fonts until apply_fonts(); keep both alive.
    std::swap(fonts_, fonts);
    if (widgets_created_)
        apply_fonts();
}

void RegistryServiceEditor::apply_fonts() {
    const MainWindowControls& c = controls_;
    for (HWND control : {c.search_frame,        c.search_help,
                         c.search_entry,        c.search_button,
                         c.show_all_button,     c.restart_admin_button,
                         c.search_tip,          c.tree,
                         c.edit_frame,          c.path_label,
                         c.path_entry,          c.read_button,
                         c.value_name_label,    c.value_name_entry,
                         c.value_data_label,    c.value_data_combo,
                         c.backup_check,        c.apply_button,
                         c.current_value_label, c.current_value_text,
                         c.log_frame,           c.log_text,
                         c.status_bar})
        if (control)
            set_control_font(control, fonts_.base.get());
    set_control_font(c.search_frame, fonts_.search_frame_title.get());
    set_control_font(c.search_help, fonts_.search_help.get());
    set_control_font(c.search_tip, fonts_.search_help.get());
    set_control_font(c.search_entry, fonts_.search_entry.get());
    set_control_font(c.search_button, fonts_.search_button.get());
    set_control_font(c.show_all_button, fonts_.secondary_button.get());
    if (c.restart_admin_button)
        set_control_font(c.restart_admin_button, fonts_.secondary_button.get());
    SetWindowPos(c.search_entry, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void RegistryServiceEditor::create_widgets() {
    MainWindowControls& c = controls_;
    const DWORD tab_stop = WS_TABSTOP | WS_GROUP;
    const DWORD label = SS_LEFT | SS_NOPREFIX;
    // Alt with the underlined letter moves to the field after the label.
    const DWORD access_label = SS_LEFT;
    const DWORD frame = BS_GROUPBOX | WS_CLIPSIBLINGS;
    // BS_NOTIFY: buttons report gaining the focus, which moves the default border.
    const DWORD push = BS_PUSHBUTTON | BS_NOTIFY | tab_stop;

    c.search_frame = create_control(WC_BUTTONW, L"Search Service &Name", frame, IDC_STATIC_TEXT);
    c.search_help = create_control(WC_STATICW, SEARCH_HELP_TEXT, label, IDC_STATIC_TEXT);
    c.search_entry = create_control(WC_EDITW, L"", ES_AUTOHSCROLL | tab_stop, IDC_SEARCH_ENTRY,
                                    WS_EX_CLIENTEDGE);
    add_search_entry_behaviour(c.search_entry, *this);
    c.search_button = create_control(WC_BUTTONW, L"&Search", push, IDC_SEARCH_BUTTON);
    c.show_all_button =
        create_control(WC_BUTTONW, L"Show &All Services", push, IDC_SHOW_ALL_BUTTON);
    if (!workspace_.administrator())
        c.restart_admin_button =
            create_control(WC_BUTTONW, L"Restart as Ad&min", push, IDC_RESTART_ADMIN_BUTTON);
    c.search_tip = create_control(WC_STATICW, SEARCH_TIP_TEXT, label, IDC_STATIC_TEXT);

    tree().create(window_, IDC_SERVICE_TABLE, instance_);
    tree().set_column_widths(dpi_);
    c.tree = tree().handle();
    row_tip_.create(window_, instance_, tree(), dpi_);

    c.edit_frame = create_control(WC_BUTTONW, L"Selected Registry Value", frame, IDC_STATIC_TEXT);
    c.path_label = create_control(WC_STATICW, L"Registry &path:", access_label, IDC_STATIC_TEXT);
    c.path_entry =
        create_control(WC_EDITW, L"", ES_AUTOHSCROLL | tab_stop, IDC_PATH_ENTRY, WS_EX_CLIENTEDGE);
    c.read_button = create_control(WC_BUTTONW, L"&Read Current Value", push, IDC_READ_BUTTON);
    c.value_name_label = create_control(WC_STATICW, L"Val&ue name:", access_label, IDC_STATIC_TEXT);
    c.value_name_entry = create_control(WC_EDITW, L"Start", ES_AUTOHSCROLL | tab_stop,
                                        IDC_VALUE_NAME_ENTRY, WS_EX_CLIENTEDGE);
    c.value_data_label =
        create_control(WC_STATICW, L"New &DWORD value:", access_label, IDC_STATIC_TEXT);
    c.value_data_combo =
        create_control(WC_COMBOBOXW, L"", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | tab_stop,
                       IDC_VALUE_DATA_COMBO);
    for (std::wstring_view choice : START_TYPE_CHOICES) {
        std::wstring item(choice);
        SendMessageW(c.value_data_combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
    SendMessageW(c.value_data_combo, CB_SETCURSEL, 0, 0);
    c.backup_check = create_control(WC_BUTTONW, L"Export .reg bac&kup before writing",
                                    BS_AUTOCHECKBOX | tab_stop, IDC_BACKUP_CHECK);
    set_backup_var(true);
    c.apply_button = create_control(WC_BUTTONW, L"Appl&y DWORD Value", push, IDC_APPLY_BUTTON);
    c.current_value_label = create_control(WC_STATICW, L"Current value:", label, IDC_STATIC_TEXT);
    c.current_value_text =
        create_control(WC_STATICW, L"No key selected", SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_NOTIFY,
                       IDC_CURRENT_VALUE_TEXT);
    current_value_line_.attach(c.current_value_text, window_);

    c.log_frame = create_control(WC_BUTTONW, L"&Log", frame, IDC_STATIC_TEXT);
    c.log_text = create_control(WC_EDITW, L"", ES_MULTILINE | ES_AUTOVSCROLL | tab_stop,
                                IDC_LOG_TEXT, WS_EX_CLIENTEDGE);
    // A long session must never stop logging at the edit control's default limit.
    SendMessageW(c.log_text, EM_SETLIMITTEXT, 0, 0);
    let_dialog_keys_leave(c.log_text);

    status_bar_.create(window_, IDC_STATUS_BAR, instance_);
    c.status_bar = status_bar_.handle();

    // Frames lie under the controls they surround, so they never paint over them.
    for (HWND frame_box : {c.search_frame, c.edit_frame, c.log_frame}) {
        add_frame_background(frame_box);
        SetWindowPos(frame_box, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }

    table_view_.update_headings();
    apply_fonts();
    update_status_bar();
    widgets_created_ = true;
    layout();
}
