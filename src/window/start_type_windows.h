// Backups → "History…" and "Compare with start types…": windows owned by the
// main window that list saved start types beside the ones of now and put
// back the chosen ones through the main window's runner (guard, one
// confirmation, verified backups, write, read back, summary, one undo step).
#pragma once

#include "core/computer.h"

#include "core/change_runner.h"
#include "system/backup_history.h"
#include "window/list_window.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct StartTypeWindowHooks {
    Computer* computer = nullptr; // whose start types are shown; outlives the window
    std::wstring folder;          // the backups folder
    // Runs a plan through the main window's runner.
    std::function<ChangeOutcome(const ChangePlan&)> run_plan;
    // Opens Explorer with the file selected; empty: "Open folder" is greyed.
    std::function<void(HWND owner, const std::wstring& file)> show_in_folder;
};

enum class HistoryColumn { time, change, in_file, now, files };

// The History: the backups of the backups folder by change (a batch's files
// on one line), newest first; below, the services of the selected lines or,
// after a comparison, what differs from now.
class HistoryWindow {
  public:
    // Created hidden, filled from the folder, read off the window's thread.
    // Throws AppError.
    HistoryWindow(HWND owner, StartTypeWindowHooks hooks);

    ListWindow& frame() noexcept { return frame_; }
    HWND files_list() const noexcept { return files_; }
    HWND differences_list() const noexcept { return differences_; }
    // The changes in the order shown.
    const std::vector<HistoryChange>& changes() const noexcept { return changes_; }

    void reload();
    // By the column, ascending (the time: newest first); again: the other way.
    void sort_by(HistoryColumn column);
    // Selects those lines and lists their services below.
    void select_rows(const std::vector<size_t>& rows);
    // Lists what differs between the selected files and now.
    void compare_selected();
    // One put-back of the selected files' differing start types (of two files
    // naming a service, the newer one's).
    void put_back_selected();
    // To the Recycle Bin after a question.
    void delete_selected();
    void show_selected_in_folder();

    void run_modal();

  private:
    void handle_command(int id);
    void handle_notify(const NMHDR& header, LPARAM lparam);
    void show_changes(const std::vector<std::wstring>& selected_paths);
    std::vector<const HistoryEntry*> selected_files() const;
    std::vector<std::wstring> selected_paths() const;
    void show_services_of_selection();
    StartTypeComparison selected_comparison() const;
    void show_comparison(const StartTypeComparison& comparison);
    void update_buttons();

    StartTypeWindowHooks hooks_;
    ListWindow frame_;
    HWND files_ = nullptr;
    HWND differences_label_ = nullptr;
    HWND differences_ = nullptr;
    HWND compare_button_ = nullptr;
    HWND put_back_button_ = nullptr;
    HWND folder_button_ = nullptr;
    HWND delete_button_ = nullptr;
    std::vector<HistoryChange> changes_;
    HistoryColumn sort_column_ = HistoryColumn::time;
    bool sort_reverse_ = false;
    // The selection whose services the lower list shows; a change of it is
    // shown once the notifications of one click are over.
    std::vector<size_t> shown_selection_;
    bool services_update_posted_ = false;
};

// A start-type file (.reg, or a security template .inf) against now.
class CompareWindow {
  public:
    // Reads the file and compares. Throws AppError when it is no start-type file.
    CompareWindow(HWND owner, std::wstring file, StartTypeWindowHooks hooks);

    ListWindow& frame() noexcept { return frame_; }
    HWND differences_list() const noexcept { return differences_; }
    HWND missing_list() const noexcept { return missing_; }
    const StartTypeComparison& comparison() const noexcept { return comparison_; }

    // Compares again and lists the differences, all ticked.
    void refresh();
    void set_checked(const std::vector<size_t>& rows);
    // One put-back of the ticked services; keys missing here are never created.
    void put_back_checked();

    void run_modal();

  private:
    void handle_command(int id);

    StartTypeWindowHooks hooks_;
    std::wstring file_;
    std::vector<ServiceStartType> in_file_;
    bool file_read_ = false;
    ListWindow frame_;
    HWND summary_ = nullptr;
    HWND differences_ = nullptr;
    HWND missing_label_ = nullptr;
    HWND missing_ = nullptr;
    HWND put_back_button_ = nullptr;
    StartTypeComparison comparison_;
};

// "History…": the window until it is closed. Failures show in an error box.
void show_history_window(HWND owner, StartTypeWindowHooks hooks);
// "Compare with start types…": asks for the file (choose: the test's hook,
// empty: the system's open dialog in the backups folder), then the window.
void show_compare_window(
    HWND owner, StartTypeWindowHooks hooks,
    const std::function<std::optional<std::wstring>(HWND, const std::wstring&)>& choose);
