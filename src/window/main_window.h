// The program's one window: search area, service table, value editor and log.
// RegistryServiceEditor owns the window, every control and all of its state;
// its public methods are the handlers the controls invoke.
#pragma once

#include "registry/service_scan.h"
#include "registry/start_types.h"
#include "window/editor_hooks.h"
#include "window/service_table.h"
#include "window/sort_keys.h"
#include "window/ui_support.h"
#include "window/write_target.h"

#include <windows.h>

#include <array>
#include <cstdint>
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

// Folder of the program's own file, absolute, with links resolved.
std::wstring app_dir();
std::wstring resource_path(std::wstring_view name);

// Move-only owner of an icon loaded from a file.
class unique_hicon {
  public:
    unique_hicon() = default;
    explicit unique_hicon(HICON icon) noexcept : icon_(icon) {}
    unique_hicon(unique_hicon&& other) noexcept : icon_(std::exchange(other.icon_, nullptr)) {}
    unique_hicon& operator=(unique_hicon&& other) noexcept {
        if (this != &other)
            reset(std::exchange(other.icon_, nullptr));
        return *this;
    }
    unique_hicon(const unique_hicon&) = delete;
    unique_hicon& operator=(const unique_hicon&) = delete;
    ~unique_hicon() { reset(); }
    HICON get() const noexcept { return icon_; }
    void reset(HICON icon = nullptr) noexcept {
        if (icon_)
            DestroyIcon(icon_);
        icon_ = icon;
    }

  private:
    HICON icon_ = nullptr;
};

// The one result a search worker hands to the window: the matches, or the
// message of the failure.
struct SearchOutcome {
    std::uint64_t sequence = 0;
    std::vector<ServiceMatch> matches;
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
};

// Fonts of the named styles, made for one DPI.
struct WindowFonts {
    unique_hfont base;               // every control without a style of its own
    unique_hfont search_frame_title; // "SearchFrame.TLabelframe.Label"
    unique_hfont search_help;        // "SearchHelp.TLabel"
    unique_hfont search_entry;       // the search entry's own font
    unique_hfont search_button;      // "Search.TButton"
    unique_hfont secondary_button;   // "SecondarySearch.TButton"
};

class RegistryServiceEditor {
  public:
    // Column identifier to heading label, in column order.
    static constexpr std::array<std::pair<ServiceColumn, std::wstring_view>, 4> heading_labels = {{
        {ServiceColumn::key, L"Registry Key"},
        {ServiceColumn::display, L"Display Name"},
        {ServiceColumn::start, L"Current Start"},
        {ServiceColumn::image, L"ImagePath"},
    }};
    static std::wstring_view heading_label(ServiceColumn column);

    // Creates the window (hidden) with all its controls and writes the first log line.
    RegistryServiceEditor(HINSTANCE instance, EditorHooks hooks);
    ~RegistryServiceEditor();
    RegistryServiceEditor(const RegistryServiceEditor&) = delete;
    RegistryServiceEditor& operator=(const RegistryServiceEditor&) = delete;

    HWND window() const noexcept { return window_; }
    UINT dpi() const noexcept { return dpi_; }
    const MainWindowControls& controls() const noexcept { return controls_; }
    ServiceTable& tree() noexcept { return tree_; }
    const ServiceTable& tree() const noexcept { return tree_; }
    void show(int show_command);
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
    std::optional<ServiceColumn> sort_column() const noexcept { return sort_column_; }
    bool sort_reverse() const noexcept { return sort_reverse_; }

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
    static SortKey get_sort_key(ServiceColumn column, std::wstring_view value);
    void update_column_headings();

    // Search flow.
    void search_services();
    void show_all_services();
    static void search_services_worker(HWND window, std::uint64_t sequence, std::wstring query,
                                       ServiceScan scan);
    void populate_results(const std::vector<ServiceMatch>& matches);
    void search_failed(const std::wstring& message);

    // Value editor.
    void on_tree_select();
    void refresh_current_value();
    void apply_value();
    void refresh_selected_tree_row();

    // Administrator relaunch.
    void check_admin_on_startup();
    void restart_admin_clicked();

  private:
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam);
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
    void handle_command(UINT id);
    LRESULT handle_notify(const NMHDR& header, LPARAM lparam);
    void handle_search_outcome(LPARAM lparam);
    void discard_queued_search_outcomes();
    void note_table_selection_changed();
    void handle_activation(WPARAM wparam);

    // Layout: one pass places every control for the current client size and DPI.
    void layout();
    void apply_fonts();
    void change_dpi(UINT dpi, const RECT& suggested);
    SIZE window_size_for_client(int client_width, int client_height) const;
    void place_at_start_size();
    int scaled(int pixels_at_96) const { return scale_for_dpi(pixels_at_96, dpi_); }
    HWND create_control(const wchar_t* class_name, const wchar_t* text, DWORD style, int id,
                        DWORD ex_style = 0);

    void apply_sort();
    // The guarded part of apply_value: backup, write, log and refresh.
    void write_value(const WriteTarget& target, const WholeNumber& value);
    // Path and value name as the edit area holds them: a path that a table
    // selection put there, unchanged since, is that service's key exactly.
    WriteTarget edit_target() const;

    void show_error(const wchar_t* title, const std::wstring& text) const;
    bool ask_yes_no(const wchar_t* title, const std::wstring& text, bool no_by_default) const;
    void show_information(const wchar_t* title, const std::wstring& text) const;

    HINSTANCE instance_;
    EditorHooks hooks_;
    HWND window_ = nullptr;
    UINT dpi_ = 96;
    MainWindowControls controls_;
    ServiceTable tree_;
    WindowFonts fonts_;
    unique_hicon big_icon_;
    unique_hicon small_icon_;
    bool widgets_created_ = false;
    bool end_program_when_closed_ = false;
    HWND focus_before_deactivation_ = nullptr;

    bool admin_mode_ = false;
    std::optional<ServiceColumn> sort_column_;
    bool sort_reverse_ = false;
    std::uint64_t newest_search_ = 0;
    bool selection_change_pending_ = false;
    std::wstring selection_path_; // the path text the last table selection wrote
};

// Runs the program: the window and its message loop until it is closed.
int run_registry_service_editor(HINSTANCE instance, int show);
