// Opens the real main window in the test process and reads back what a user
// would see: the log, the table's rows and headings, the controls' texts.
#pragma once

#include "support/dialog_driver.h"
#include "support/test_computer.h"
#include "window/main_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A box the test expects and the button it presses there.
struct Answer {
    std::wstring title;
    std::wstring button;
    std::wstring typed = {}; // typed into the box's text field first, when given
};

struct EditorSetup {
    bool admin = true;
    ServiceScan scan;                  // empty: the snapshot scan below, warmed at opening
    SnapshotServiceScan snapshot_scan; // empty: the real one of the services key
    ServiceStates service_states;      // empty: the Service Control Manager's
    ShellRunas shell_runas;            // empty: a relaunch fails the test
    UrlOpener open_url;                // empty: opening a link fails the test
    std::chrono::milliseconds startup_prompt_delay = std::chrono::hours(1);
    std::chrono::milliseconds status_refresh_period{0}; // zero: the Status column is not re-read
    std::chrono::milliseconds reg_tool_time_limit = REG_TOOL_TIME_LIMIT;
    std::optional<RECT> work_area;                 // empty: the monitor's own
    std::function<void(HWND)> open_backups_folder; // empty: the menu item is greyed
    // The Desktop the shell shows (the operating system decides it); empty:
    // the profile's own, so no line tells where the backups are.
    std::function<std::optional<std::wstring>()> shown_desktop;
    // The file "Restore from backup" gets; empty: the system's open dialog.
    std::function<std::optional<std::wstring>(HWND, const std::wstring&)> choose_restore_file;
    // Explorer with a file selected; empty: the History's "Open folder" is greyed.
    std::function<void(HWND, const std::wstring&)> show_file_in_folder;
    // The file "Compare with start types" gets; empty: the system's open dialog.
    std::function<std::optional<std::wstring>(HWND, const std::wstring&)> choose_start_type_file;
    // File → "Connect to another computer…"; empty: the item is greyed.
    ComputerConnector connect;
    // Empty: the real reg import.
    std::function<void(const std::wstring&, const ProcessLimits&)> import_reg_file;
    // The key that keeps the window's settings; empty: nothing is remembered,
    // so no test leaves its size or sort to the next.
    std::wstring settings_key;
};

// Modifier keys held while a key is pressed.
struct Keys {
    bool shift = false;
    bool control = false;
    bool alt = false;
};

class EditorTest : public ::testing::Test {
  protected:
    void TearDown() override;

    RegistryServiceEditor& open_editor(EditorSetup setup = {});
    RegistryServiceEditor& editor() { return *editor_; }
    const MainWindowControls& controls() { return editor_->controls(); }
    void close_editor();

    // Log lines as shown (with their time stamps), and without them.
    std::vector<std::wstring> log_lines();
    std::vector<std::wstring> log_entries_without_time();
    size_t log_line_count() { return log_lines().size(); }

    // Types the query into the search entry and presses Return there.
    void type_query_and_press_return(const std::wstring& query);
    // Waits until the Search button is enabled again and the log has grown past before_lines.
    void wait_for_search_end(size_t before_lines);
    void search_and_wait(const std::wstring& query);

    std::vector<std::vector<std::wstring>> table_rows();
    std::vector<std::wstring> column_texts(int column);
    // The headings of the columns shown, in column order.
    std::vector<std::wstring> heading_texts();
    std::vector<std::wstring> selected_keys();
    // Clicks a heading the way the mouse does.
    void click_heading(int column);
    // Clicks a row the way the mouse does, then lets the selection handler run.
    void click_row(int row);
    std::optional<int> row_of_key(const std::wstring& key);
    void press(HWND button);
    // Presses "Apply DWORD Value" while watchers, made before the press, answer
    // the boxes in turn; returns what each saw.
    std::vector<SeenDialog> apply_answering(const std::vector<Answer>& answers);
    // Runs `action` (a key press, a menu command) while watchers, made before
    // it, answer the boxes in turn; returns what each saw.
    std::vector<SeenDialog> run_answering(const std::function<void()>& action,
                                          const std::vector<Answer>& answers);
    // Chooses a menu bar command the way the menu sends it.
    void menu_command(UINT command);

    // A key pressed in `target` with the given modifiers held, going through
    // the window's own keyboard handling as in the program's message loop;
    // what it causes is handled the same way for `settle`.
    void press_key(HWND target, WPARAM key, Keys held = Keys{},
                   std::chrono::milliseconds settle = std::chrono::milliseconds(30));
    // Dispatches this thread's messages for the given time the way the
    // program's message loop does, the window's keyboard handling first.
    void pump_through_window_for(std::chrono::milliseconds duration);
    // The control that has the keyboard focus; the combo box for its own entry.
    HWND focused_control();

  private:
    std::unique_ptr<RegistryServiceEditor> editor_;
};

// The clipboard's Unicode text; empty when it holds none.
std::wstring clipboard_text();

// Texts of the start column as the table must show them, worked out here.
std::wstring expected_start_text(std::optional<unsigned long> start);
// Start value of a service read with the plain registry API.
std::optional<unsigned long> service_start(const std::wstring& service);
// Every subkey name of the services key, in enumeration order.
std::vector<std::wstring> service_key_names();

// A temporary home folder for the test's backups; USERPROFILE points at it
// while the object lives.
// Whether the fresh profile's backups folder already holds this computer's
// untouched start types (so a first change saves none and logs nothing more).
enum class UntouchedStartTypes { not_saved, already_saved };

class TemporaryProfile {
  public:
    explicit TemporaryProfile(UntouchedStartTypes untouched = UntouchedStartTypes::not_saved);
    ~TemporaryProfile();
    TemporaryProfile(const TemporaryProfile&) = delete;
    TemporaryProfile& operator=(const TemporaryProfile&) = delete;
    const std::wstring& folder() const { return folder_; }
    std::wstring backup_folder() const { return folder_ + L"\\Desktop\\RegistryBackups"; }
    // The key backups in the backups folder (start-type files left out).
    std::vector<std::wstring> backup_files() const;

  private:
    std::wstring folder_;
    std::optional<std::wstring> old_profile_;
};

std::wstring read_utf16_file(const std::wstring& path);
std::wstring strip_time(const std::wstring& line);
bool has_time_prefix(const std::wstring& line);
