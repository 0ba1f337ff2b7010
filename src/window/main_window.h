// The program's one window: search area, service table, value editor and log.
// RegistryServiceEditor owns the window, every control and all of its state;
// its public methods are the handlers the controls invoke.
#pragma once

#include "core/change_runner.h"
#include "core/computer.h"
#include "registry_data/start_types.h"
#include "dialogs/base_window.h"
#include "window/commands.h"
#include "window/editor_hooks.h"
#include "window/found_services.h"
#include "window/manager_cells.h"
#include "window/service_changes_follower.h"
#include "window/service_table.h"
#include "window/status_bar.h"
#include "core/service_columns.h"
#include "core/sort_keys.h"
#include "core/table_sort.h"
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

// Posted by a search worker; LPARAM owns a heap SearchOutcome.
inline constexpr UINT WM_SEARCH_OUTCOME = WM_APP + 1;
// Posted once for a burst of selection notifications of the service table.
inline constexpr UINT WM_TABLE_SELECTION_CHANGED = WM_APP + 2;
// Posted by a status reader; WPARAM is the computer read, LPARAM owns a heap
// ManagerRead (states, process ids, in effect), or is null when it failed.
inline constexpr UINT WM_SERVICE_STATES_READ = WM_APP + 3;

// Folder of the program's own file, absolute, with links resolved.
std::wstring app_dir();
std::wstring resource_path(std::wstring_view name);

// What a search worker is given: everything by value, nothing shared but the
// computer, which takes calls from any thread.
struct SearchRequest {
    std::uint64_t sequence = 0;
    bool warm_up = false; // the listing at opening: only warms the computer's memory
    std::wstring query;
    bool windows_names = false; // the query matches Windows' names too
    std::shared_ptr<Computer> computer;
    std::stop_token stop; // a newer search (or closing the window) asks the worker to stop
    // The worker started before this one (asked to stop by now): this one
    // scans once it has ended (or after a short wait), so superseded scans
    // never pile up.
    std::shared_future<void> after;
};

// The one result a search worker hands to the window: the matches, or the
// message of the failure.
struct SearchOutcome {
    std::uint64_t sequence = 0;
    bool warm_up = false;
    std::vector<ServiceMatch> matches;
    // The SCM's states of the matches, in their order; nothing for keys it does not know.
    std::vector<std::optional<unsigned long>> states;
    std::optional<std::wstring> failure;
};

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

class RegistryServiceEditor : public BaseWindow<RegistryServiceEditor> {
  public:
    // Column identifier to heading label, in column order.
    // The same headings as the CSV files of both programs.
    static constexpr auto heading_labels = SERVICE_COLUMN_HEADINGS;
    static std::wstring_view heading_label(ServiceColumn column);

    // Creates the window (hidden) with all its controls and writes the first log line.
    // Everything the window reads or changes goes through `computer`, which
    // search workers share (they may end after the window).
    RegistryServiceEditor(HINSTANCE instance, EditorHooks hooks,
                          std::shared_ptr<Computer> computer);
    ~RegistryServiceEditor();

    UINT dpi() const noexcept { return dpi_; }
    const MainWindowControls& controls() const noexcept { return controls_; }
    ServiceTable& tree() noexcept { return tree_; }
    const ServiceTable& tree() const noexcept { return tree_; }
    const CurrentValueLine& current_value_line() const noexcept { return current_value_line_; }
    void show(int show_command);
    const StatusBar& status_bar() const noexcept { return status_bar_; }
    // Closing the window then ends the thread's message loop (WM_QUIT).
    void end_program_when_closed() noexcept { end_program_when_closed_ = true; }
    // Keyboard navigation between the controls (Tab, Shift+Tab); true when handled.
    bool translate_dialog_keys(MSG& message);

    // State shared by the handlers; text fields are the controls' own texts.
    bool admin_mode() const noexcept { return admin_mode_; }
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
    std::optional<ServiceColumn> sort_column() const noexcept { return sort_.column(); }
    bool sort_reverse() const noexcept { return sort_.descending(); }
    // View > Show: which of the services found the table lists.
    const ServiceFilter& service_filter() const noexcept { return filter_; }
    // Lists the services the last search found that pass the filter, without
    // a new scan, in the present sort order.
    void show_only(const ServiceFilter& filter);
    // View > Windows' names: the Display Name column and the search use
    // Windows' names as well as the stored texts.
    bool shows_windows_names() const noexcept { return windows_names_; }
    void show_windows_names(bool on);

    // Main window and log.
    void log(std::wstring_view text);
    void set_window_icon();
    // Makes the icon file the window's icon; a file the system refuses is ignored.
    void set_window_icon_from(const std::wstring& icon_file);
    void setup_styles();
    void create_menu();
    void create_widgets();

    // Table sorting.
    void sort_treeview_by_column(ServiceColumn column);
    // View menu: ascending by the column (kept as it is when already sorted
    // by it), and the other direction of the present sort.
    void sort_by(ServiceColumn column);
    void reverse_sort_order();
    // View > Columns: shows the added column, or hides it again.
    void toggle_added_column(ServiceColumn column);
    static SortKey get_sort_key(ServiceColumn column, std::wstring_view value);
    void update_column_headings();

    // Search flow.
    void search_services();
    void show_all_services();
    static void search_services_worker(HWND window, SearchRequest request);
    void start_chained_worker(SearchRequest request);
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

    // Backups menu: puts back everything the last command changed; imports a
    // backup after a preview, a backup of the key now, and checks that it took.
    void undo_last_change();
    void restore_from_backup();
    // True when the last command left something to undo.
    bool can_undo() const noexcept { return changes_ && changes_->can_undo(); }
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
    // The computer in use, as the window's commands use it: a call that can
    // take a while keeps the window painted (WindowChanges::computer).
    Computer& computer() const noexcept { return changes_->computer(); }
    // From now on everything the window reads or changes goes through
    // `computer` (another computer, or this one again): the table lists its
    // services, the title and the status bar name it, and the last change
    // can no longer be undone from here (its backups stay).
    void use_computer(std::shared_ptr<Computer> computer, bool administrator);
    // The computer the program started on.
    const std::shared_ptr<Computer>& home_computer() const noexcept { return home_computer_; }
    bool on_another_computer() const noexcept { return computer_ != home_computer_; }

    // Menu commands and their keys: runs the command; false for ids that are
    // no command.
    bool run_command(UINT id);
    void open_help_link(UINT help_command);
    void show_about();
    void copy_current_value();

    // Administrator relaunch.
    void check_admin_on_startup();
    void restart_admin_clicked();

    // The service table's context menu and shortcuts.
    void show_table_menu(POINT screen_point);
    void copy_selected_rows() const;
    void copy_selected_key_names() const;
    void copy_selected_registry_paths() const;
    void set_start_type_of_selection(StartChoice choice);
    // Starts, stops or restarts the selected rows' services, then shows their
    // Status again.
    void control_selected_services(ServiceCommand command);
    // The same for these services (Properties: its one service).
    void control_services(ServiceCommand command, const std::vector<std::wstring>& services);
    // Properties' Pause and Resume: one service, the window painted while it
    // is waited for, the outcome in the log (and a box when it failed).
    void pause_or_resume_service(const std::wstring& service, bool pause);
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
    const std::wstring& empty_table_text() const noexcept { return tree_.empty_text(); }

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
    void start_search_worker(SearchRequest request);
    void start_warm_up_scan();
    void discard_queued_search_outcomes();
    // The Status column follows the services by itself: every few seconds
    // while the window is active, the states are read off the window's
    // thread and the cells that changed are updated in place.
    void read_service_states_in_background();
    // A read now, with the in-effect pass when its columns are shown: after a
    // fill, a change made elsewhere, or a column shown.
    void read_manager_cells_now();
    void start_manager_read();
    void show_service_states_read(WPARAM computer, LPARAM states);
    // Sets the Status cell of every listed row (only: just these services)
    // and what the filter judges by; cells that did not change are left alone.
    void show_service_states(const RegistryNameMap<unsigned long>& states,
                             const std::vector<std::wstring>* only);
    void discard_queued_service_states();
    // The rows follow changes made elsewhere (another tool, Windows).
    void start_following_service_changes();
    void show_listing_read(WPARAM computer, LPARAM listing);
    void show_changes_made_elsewhere(const std::vector<ServiceMatch>& listing);
    void note_table_selection_changed();
    void handle_activation(WPARAM wparam);
    HWND default_button_for_focus() const;
    void update_default_button();
    bool handle_context_menu(HWND target, LPARAM screen_point);

    // Layout: one pass places every control for the current client size and DPI.
    void layout();
    int table_height_for_rows(int rows) const;
    // The drop-down list of the value box as wide as its longest entry.
    void fit_value_list_width();
    void update_status_bar();
    std::unique_ptr<WindowChanges> make_changes();
    // The journal's commands that did not finish, told in the log once.
    void tell_unfinished_commands();
    // WM_QUERYENDSESSION and WM_ENDSESSION: held back while a change writes.
    LRESULT answer_session_end(UINT message, WPARAM wparam);
    void apply_fonts();
    void change_dpi(UINT dpi, const RECT& suggested);
    SIZE window_size_for_client(int client_width, int client_height) const;
    void place_at_start_size();
    // Work area of the monitor the window is on (the screen less the task bar).
    RECT work_area() const;
    int scaled(int pixels_at_96) const { return scale_for_dpi(pixels_at_96, dpi_); }
    HWND create_control(const wchar_t* class_name, const wchar_t* text, DWORD style, int id,
                        DWORD ex_style = 0);

    void apply_sort();
    // The remembered size, place, column widths and sort, judged value by value.
    void apply_remembered_settings();
    void place_remembered(const WindowSettings& settings);
    WindowSettings settings_to_remember() const;
    void remember_settings() const;
    // Fills the table with the found services that pass the filter.
    void list_found_services();
    // Lists again, keeping the selection, when a service's start type, state
    // or kind changed so that the filter now lets it through or refuses it.
    void keep_rows_to_filter();
    void start_search(const std::wstring& text);
    bool handle_shortcut(const MSG& message);
    void create_row_tips();
    void track_row_tip(const MSG& message);
    LRESULT handle_tip_notify(const NMHDR& header, LPARAM lparam);
    // Path and value name as the edit area holds them: a path that a table
    // selection put there, unchanged since, is that service's key exactly.
    ValueTarget edit_target() const;
    // The key names of the selected rows, in the table's order.
    std::vector<std::wstring> selected_services() const;
    // The Status cell of every row of these services, asked of the Status
    // column's source again.
    void refresh_status_cells(const std::vector<std::wstring>& services);

    // After a change: the rows and the value line that show a value of that key.
    void show_changed_value(const ValueTarget& target);
    // The same for a whole command's values: the services' Start read in one
    // go and the table's rows updated in one pass, however many there are.
    void show_changed_values(const std::vector<ValueTarget>& targets);
    void restore_file(const std::wstring& file);

    void show_error(const wchar_t* title, const std::wstring& text) const;

    HINSTANCE instance_;
    EditorHooks hooks_;
    std::shared_ptr<Computer> computer_;
    std::shared_ptr<Computer> home_computer_;
    bool service_states_reading_ = false;
    ManagerCells manager_cells_; // Process ID, In Effect
    UINT dpi_ = 96;
    MainWindowControls controls_;
    ServiceTable tree_;
    CurrentValueLine current_value_line_;
    StatusBar status_bar_;
    WindowFonts fonts_;
    unique_hicon big_icon_;
    unique_hicon small_icon_;
    bool widgets_created_ = false;
    bool end_program_when_closed_ = false;
    HWND focus_before_deactivation_ = nullptr;

    bool admin_mode_ = false;
    TableSort sort_;
    ServiceFilter filter_;
    bool windows_names_ = false;
    bool reference_names_told_ = false; // the log has pointed at View > Windows' names
    FoundServices found_;
    SearchSequence searches_;
    std::stop_source search_stop_;
    std::stop_source warm_up_stop_;
    // Ends when the newest search worker (or the warm-up) has ended.
    std::shared_future<void> last_worker_ended_;
    bool selection_change_pending_ = false;
    // The row on_tree_select last read (its table id); none when nothing was selected.
    std::optional<std::uint64_t> selected_row_read_;
    std::optional<std::wstring> last_search_text_;
    HWND row_tip_ = nullptr;
    std::optional<std::pair<size_t, ServiceColumn>> tip_cell_;
    std::wstring tip_text_;
    std::unique_ptr<WindowChanges> changes_;
    std::unique_ptr<ServiceChangesFollower> follower_;
    // The kind of the command running now (the value line logs its own write's read).
    std::optional<ChangeKind> running_kind_;
    std::wstring selection_path_; // the path text the last table selection wrote
};

// Adds the "Backups" menu in front of the bar's first menu; throws SystemError.

// Runs the program on that computer: the window and its message loop until it is closed.
int run_registry_service_editor(HINSTANCE instance, int show, std::shared_ptr<Computer> computer,
                                ComputerConnector connect);
