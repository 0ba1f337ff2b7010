// Draws the program's one window: search area, service table, value editor and log.
// RegistryServiceEditor owns the window and its controls; what it shows (the
// services found, their filter and sort, the computer, the commands' host)
// is the workspace's (core/service_workspace.h), which it renders and
// forwards commands to. Its public methods are the handlers the controls invoke.
#pragma once

#include "core/change_runner.h"
#include "core/computer.h"
#include "core/edit_target.h"
#include "registry_data/start_types.h"
#include "dialogs/base_window.h"
#include "window/commands.h"
#include "window/editor_hooks.h"
#include "window/focus_keeping.h"
#include "window/manager_cells.h"
#include "window/row_tip.h"
#include "window/search_workers.h"
#include "window/service_changes_follower.h"
#include "window/service_states_reader.h"
#include "window/service_table.h"
#include "window/service_table_view.h"
#include "window/status_bar.h"
#include "core/service_columns.h"
#include "core/sort_keys.h"
#include "core/service_workspace.h"
#include "core/window_settings.h"
#include "ui/ui_support.h"
#include "window/value_line.h"
#include "window/window_changes.h"

#include <windows.h>

#include <array>
#include <cstdint>
#include <future>
#include <memory>
#include <stop_token>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr std::wstring_view APP_ICON_FILE = L"dorvanel-logo.ico";

// Folder of the program's own file, absolute, with links resolved.
std::wstring app_dir();
std::wstring resource_path(std::wstring_view name);

struct MainWindowControls {
    HWND search_frame = nullptr;
    HWND search_help = nullptr;
    HWND search_entry = nullptr;
    HWND search_button = nullptr;
    HWND show_all_button = nullptr;
    HWND restart_admin_button = nullptr; // only when started without administrator rights
    HWND search_tip = nullptr;
    HWND tree = nullptr;
    HWND edit_frame = nullptr;
    HWND path_label = nullptr;
    HWND path_entry = nullptr;
    HWND read_button = nullptr;
    HWND value_name_label = nullptr;
    HWND value_name_entry = nullptr;
    HWND value_data_label = nullptr;
    HWND value_data_combo = nullptr;
    HWND backup_check = nullptr;
    HWND apply_button = nullptr;
    HWND current_value_label = nullptr;
    HWND current_value_text = nullptr;
    HWND log_frame = nullptr;
    HWND log_text = nullptr;
    HWND status_bar = nullptr;
};

// The window's fonts, made for one DPI: the message font, and the search
// area's own sizes, which make it the first thing the eye finds.
struct WindowFonts {
    unique_hfont base;               // every control without a font of its own
    unique_hfont search_frame_title; // the search frame's title
    unique_hfont search_help;        // the line under that title, and the search tip
    unique_hfont search_entry;       // the search entry's own font
    unique_hfont search_button;      // the Search button
    unique_hfont secondary_button;   // Show all, and Restart as administrator
};

// The window's icons read from the file beside the program, kept while the
// window shows them.
struct WindowIcons {
    unique_hicon big;
    unique_hicon small;
};

class RegistryServiceEditor : public BaseWindow<RegistryServiceEditor> {
  public:
    // Column identifier to heading label, in column order.
    // The same headings as the CSV files of both programs.
    static constexpr auto heading_labels = SERVICE_COLUMN_HEADINGS;

    // Creates the window (hidden) with all its controls and writes the first log line.
    // Everything the window reads or changes goes through `computer`, which
    // search workers share (they may end after the window).
    RegistryServiceEditor(HINSTANCE instance, EditorHooks hooks,
                          std::shared_ptr<Computer> computer);
    ~RegistryServiceEditor();

    UINT dpi() const noexcept { return dpi_; }
    const MainWindowControls& controls() const noexcept { return controls_; }
    ServiceTable& tree() noexcept { return table_view_.table(); }
    const ServiceTable& tree() const noexcept { return table_view_.table(); }
    // The table's rows, sort and headings as the workspace has them.
    ServiceTableView& table_view() noexcept { return table_view_; }
    // A read of the manager now, with the in-effect pass when its columns are
    // shown: after a fill, a change made elsewhere, or a column shown.
    void read_manager_cells_now();
    const CurrentValueLine& current_value_line() const noexcept { return current_value_line_; }
    void show(int show_command);
    // Work area of the monitor the window is on (the screen less the task bar).
    RECT work_area() const;
    // All controls are made (and the window has not gone yet).
    bool widgets_created() const noexcept { return widgets_created_; }
    const StatusBar& status_bar() const noexcept { return status_bar_; }
    // Closing the window then ends the thread's message loop (WM_QUIT).
    void end_program_when_closed() noexcept { end_program_when_closed_ = true; }
    // Keyboard navigation between the controls (Tab, Shift+Tab); true when handled.
    bool translate_dialog_keys(MSG& message);

    // What the window shows: the found services, their filter and sort, the computer.
    ServiceWorkspace& workspace() noexcept { return workspace_; }
    const ServiceWorkspace& workspace() const noexcept { return workspace_; }

    // Text fields are the controls' own texts.
    std::wstring search_var() const;
    void set_search_var(std::wstring_view text);
    std::wstring path_var() const;
    void set_path_var(std::wstring_view text);
    std::wstring value_name_var() const;
    void set_value_name_var(std::wstring_view text);
    std::wstring value_data_var() const;
    void set_value_data_var(std::wstring_view text);
    std::wstring current_value_var() const;
    void set_current_value_var(std::wstring_view text);
    bool backup_var() const;
    void set_backup_var(bool checked);
    // Lists the services the last search found that pass the filter, without
    // a new scan, in the present sort order.
    void show_only(const ServiceFilter& filter);
    // View > Windows' names: the Display Name column and the search use
    // Windows' names as well as the stored texts.
    void show_windows_names(bool on);

    // Main window and log.
    void log(std::wstring_view text);
    // An error box owned by the window.
    void show_error(const wchar_t* title, const std::wstring& text) const;
    // Makes the icon file the window's icon; a file the system refuses is ignored.
    void set_window_icon_from(const std::wstring& icon_file);
    void setup_styles();
    void create_menu();
    void create_widgets();

    // Search flow.
    void search_services();
    void show_all_services();
    void populate_results(const std::vector<ServiceMatch>& matches,
                          const std::vector<std::optional<unsigned long>>& states = {});
    void search_failed(const std::wstring& message);

    // Value editor.
    void on_tree_select();
    // Reads the value the fields name into the value line; logs the read
    // unless log_read is false.
    void refresh_current_value(bool log_read = true);
    void apply_value();
    // Fills the path and value name from that row and reads its Start value.
    void read_row(size_t position);

    // Several services at once: sets the Start value of every selected row's
    // service after one warning, one confirmation and a backup of each key.
    // With one row selected it runs the normal Apply flow with that value.
    void set_start_type_of_rows(const WholeNumber& value);
    // Hover-tip lines for a row's service: the Service Control Manager's state
    // and a delayed automatic start; empty when neither is known.
    std::vector<std::wstring> row_status_tip(size_t row) const;

    // Backups menu (window/undo_restore.h does its undo and restore).
    // True when the last command left something to undo.
    bool can_undo() const noexcept { return workspace_.can_undo(); }
    bool can_open_backups_folder() const noexcept {
        return static_cast<bool>(hooks_.open_backups_folder);
    }
    void open_backups_folder();
    // Saves every service's start type into one verified file in the backups folder.
    void save_start_types();

    // Every write goes through here: the change runner with the window as
    // its front end.
    ChangeOutcome run_change(const ChangePlan& plan);
    // A start-type plan: one that is the value editor's Apply shows its target
    // and entry in the editor's fields first.
    ChangeOutcome run_start_type_plan(const ChangePlan& plan);
    const EditorHooks& hooks() const noexcept { return hooks_; }
    // From now on everything the window reads or changes goes through
    // `computer` (another computer, or this one again): the table lists its
    // services, the title and the status bar name it, and the last change
    // can no longer be undone from here (its backups stay).
    void use_computer(std::shared_ptr<Computer> computer, bool administrator);

    // Menu commands and their keys: runs the command; false for ids that are
    // no command.
    bool run_command(UINT id);
    void open_help_link(UINT help_command);
    void show_about();
    void copy_current_value();

    // The service table's context menu and shortcuts.
    void show_table_menu(POINT screen_point);
    void copy_selected_rows() const;
    void copy_selected_key_names() const;
    void copy_selected_registry_paths() const;
    void set_start_type_of_selection(StartChoice choice);
    void read_topmost_selected_row();
    // The start type every selected row shows; nothing when they differ or none is selected.
    std::optional<StartChoice> selection_start_choice() const;
    void export_listed_services_to_csv();
    // The selected services, or every listed one when none is selected.
    void export_policy_template();
    void repeat_last_search();
    void focus_search_entry();
    // Hover tip of a cell: the full text when the column cuts it off, and the
    // service's description.
    std::wstring row_tip_text(size_t row, ServiceColumn column) const;
    // What the empty table says: why it is empty, or nothing.
    const std::wstring& empty_table_text() const noexcept { return tree().empty_text(); }

  private:
    friend class BaseWindow<RegistryServiceEditor>;
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
    // No exception may cross into the system's code; the handlers catch what
    // they expect, this is the last guard for the rest.
    void handle_failure();
    void window_gone() noexcept { widgets_created_ = false; }
    void handle_command(UINT id);
    LRESULT handle_notify(const NMHDR& header, LPARAM lparam);
    void handle_search_outcome(LPARAM lparam);
    void start_warm_up_scan();
    // The Status column follows the services by itself: every few seconds
    // while the window is active, the states are read off the window's
    // thread and the cells that changed are updated in place.
    void read_service_states_in_background();
    void start_manager_read();
    void show_service_states_read(WPARAM computer, LPARAM states);
    // The rows follow changes made elsewhere (another tool, Windows).
    void start_following_service_changes();
    void show_listing_read(WPARAM computer, LPARAM listing);
    bool handle_context_menu(HWND target, LPARAM screen_point);

    // Layout: one pass places every control for the current client size and DPI.
    void layout();
    int table_height_for_rows(int rows) const;
    // The drop-down list of the value box as wide as its longest entry.
    void fit_value_list_width();
    void update_status_bar();
    std::unique_ptr<WindowChanges> make_changes(Computer& computer);
    void apply_fonts();
    void change_dpi(UINT dpi, const RECT& suggested);
    SIZE window_size_for_client(int client_width, int client_height) const;
    void place_at_start_size();
    int scaled(int pixels_at_96) const { return scale_for_dpi(pixels_at_96, dpi_); }
    HWND create_control(const wchar_t* class_name, const wchar_t* text, DWORD style, int id,
                        DWORD ex_style = 0);

    void start_search(const std::wstring& text);
    bool handle_shortcut(const MSG& message);
    // Path and value name as the edit area holds them: a path that a table
    // selection put there, unchanged since, is that service's key exactly.
    ValueTarget edit_target() const;

    // After a change: the rows and the value line that show a value of that key.
    void show_changed_value(const ValueTarget& target);
    // The same for a whole command's values: the services' Start read in one
    // go and the table's rows updated in one pass, however many there are.
    void show_changed_values(const std::vector<ValueTarget>& targets);

    HINSTANCE instance_;
    EditorHooks hooks_;
    ServiceWorkspace workspace_;
    ServiceTableView table_view_; // after the workspace it draws
    ManagerCells manager_cells_;  // Process ID, In Effect
    UINT dpi_ = 96;
    MainWindowControls controls_;
    CurrentValueLine current_value_line_;
    StatusBar status_bar_;
    WindowFonts fonts_;
    WindowIcons icons_;
    bool widgets_created_ = false;
    bool end_program_when_closed_ = false;
    FocusKeeper focus_keeper_;

    SearchWorkers search_workers_;
    ServiceStatesReader states_reader_;
    RowTip row_tip_;
    std::unique_ptr<ServiceChangesFollower> follower_;
    EditTarget edit_target_; // the row read last, and the path its selection wrote
};

// Adds the "Backups" menu in front of the bar's first menu; throws SystemError.

// Runs the program on that computer: the window and its message loop until it is closed.
int run_registry_service_editor(HINSTANCE instance, int show, std::shared_ptr<Computer> computer,
                                ComputerConnector connect);
