// Draws the History and Compare windows: saved start types beside the ones of now.
#include "window/start_type_windows.h"

#include "ui/message_box.h"
#include "core/put_back_plan.h"
#include "core/change_plan.h"
#include "core/history_changes.h"
#include "core/start_type_comparison.h"
#include "core/windows_names.h"
#include "registry_data/errors.h"
#include "registry_data/stored_value.h"
#include "system/start_type_file_read.h"
#include "text/display_text.h"
#include "text/registry_name.h"
#include "ui/file_dialogs.h"
#include "window/busy_wait.h"
#include "window/failure_text.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

namespace {

enum ButtonId : int {
    ID_COMPARE = 3001,
    ID_PUT_BACK,
    ID_OPEN_FOLDER,
    ID_DELETE,
};

constexpr wchar_t HISTORY_TITLE[] = L"History";
constexpr wchar_t COMPARE_TITLE[] = L"Compare with start types";
constexpr wchar_t DELETE_TITLE[] = L"Delete backups";

std::wstring start_text(std::optional<std::uint32_t> start, std::optional<std::uint32_t> delayed) {
    if (!start)
        return L"no Start value";
    std::wstring text = start_number_text(*start);
    if (delayed)
        text += *delayed ? L", delayed" : L", not delayed";
    return text;
}

std::wstring file_start_text(const ServiceStartType& entry) {
    return start_text(entry.start, entry.delayed_autostart);
}

std::wstring now_start_text(const StartTypeDifference& difference) {
    // The delayed start now is shown where the file holds one to compare with.
    return start_text(difference.now.start, difference.in_file.delayed_autostart
                                                ? difference.now.delayed_autostart.value_or(0)
                                                : std::optional<std::uint32_t>{});
}

std::wstring display_name_of(Computer& computer, const std::wstring& service) {
    return windows_display_name(computer, service);
}

// A display name a backup file holds, as Windows shows it.
std::wstring windows_name_in_file(Computer* computer, const std::wstring& service,
                                  const std::wstring& stored) {
    if (!computer || stored.empty())
        return stored;
    const std::vector<WindowsNames> names = computer->windows_names({{service, stored, L""}}, false);
    return names.empty() ? stored : names.front().display;
}

std::vector<std::wstring> status_words(Computer& computer,
                                       const std::vector<std::wstring>& services) {
    std::vector<std::wstring> words(services.size());
    try {
        const std::vector<std::optional<ServiceState>> states =
            service_states_of(computer, services);
        for (size_t index = 0; index < states.size() && index < words.size(); ++index)
            if (states[index])
                words[index] = service_status_word(static_cast<unsigned long>(*states[index]));
    } catch (const AppError&) {
        // The status is a courtesy: without the SCM the column stays empty.
    }
    return words;
}

void show_failure(HWND owner, const wchar_t* title) {
    show_error_box(owner, title, current_failure_message());
}

// "a.reg" or "a.reg, b.reg" for the texts of a put-back; a batch's thousands
// of files are named by the first few and counted.
std::wstring joined(const std::vector<std::wstring>& names) {
    constexpr size_t NAMED = 3;
    std::wstring text;
    for (size_t index = 0; index < names.size() && index < NAMED; ++index)
        text += (text.empty() ? L"" : L", ") + names[index];
    if (names.size() > NAMED)
        text += L" and " + std::to_wstring(names.size() - NAMED) + L" more";
    return text;
}

// The order of a column's shown texts (file names, lists of services), not a
// look-up: the system's ordinal order without regard to case.
bool less_ignoring_case(const std::wstring& left, const std::wstring& right) {
    return CompareStringOrdinal(left.c_str(), static_cast<int>(left.size()), right.c_str(),
                                static_cast<int>(right.size()), TRUE) == CSTR_LESS_THAN;
}

void mark_sorted_heading(HWND list, int column, bool ascending) {
    HWND header = ListView_GetHeader(list);
    const int count = Header_GetItemCount(header);
    for (int index = 0; index < count; ++index) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        Header_GetItem(header, index, &item);
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (index == column)
            item.fmt |= ascending ? HDF_SORTUP : HDF_SORTDOWN;
        Header_SetItem(header, index, &item);
    }
}

} // namespace

// ---- History ----

namespace {

constexpr UINT WM_SHOW_SELECTED_SERVICES = WM_APP + 1;

// The files' start types newest last, so that the newest one's entry wins.
std::vector<std::vector<ServiceStartType>>
start_types_oldest_first(std::vector<const HistoryEntry*> files) {
    std::stable_sort(files.begin(), files.end(),
                     [](const HistoryEntry* left, const HistoryEntry* right) {
                         return left->written < right->written;
                     });
    std::vector<std::vector<ServiceStartType>> start_types;
    for (const HistoryEntry* file : files)
        if (!file->contents.start_types.empty())
            start_types.push_back(file->contents.start_types);
    return start_types;
}

} // namespace

HistoryWindow::HistoryWindow(HWND owner, StartTypeWindowHooks hooks)
    : hooks_(std::move(hooks)),
      frame_(owner, HISTORY_TITLE, SIZE{900, 520}, SIZE{480, 320},
             ListWindowHandlers{
                 [this](int id) { handle_command(id); },
                 [this](const NMHDR& header, LPARAM lparam) { handle_notify(header, lparam); },
                 [this](UINT message, WPARAM, LPARAM) {
                     if (message != WM_SHOW_SELECTED_SERVICES)
                         return;
                     services_update_posted_ = false;
                     if (ListWindow::selected_rows(files_) != shown_selection_)
                         show_services_of_selection();
                 }}) {
    frame_.add_label(L"&Backups in " + hooks_.folder + L", by change:");
    // The services come first and the file names last: a long name never
    // pushes the service out of sight, and its column widens to it.
    files_ = frame_.add_list(
        {{L"Time", 145}, {L"Change", 330}, {L"In file", 95}, {L"Now", 95}, {L"Files", 200, true}},
        0, LVS_EX_HEADERDRAGDROP, 3);
    differences_label_ = frame_.add_label(L"&Services of the selected changes:");
    differences_ = frame_.add_list({{L"Service", 160},
                                    {L"Display name", 200},
                                    {L"In file", 120},
                                    {L"Now", 120},
                                    {L"File", 280, true}},
                                   0, 0, 2);
    compare_button_ = frame_.add_button(L"&Compare with now", ID_COMPARE);
    put_back_button_ = frame_.add_button(L"&Put back selected", ID_PUT_BACK);
    folder_button_ = frame_.add_button(L"Open &folder", ID_OPEN_FOLDER);
    delete_button_ = frame_.add_button(L"D&elete", ID_DELETE);
    frame_.add_button(L"Close", IDCANCEL);
    reload();
}

// Thousands of files take seconds to read: that happens off the window's
// thread, which keeps painting and answering meanwhile.
void HistoryWindow::reload() {
    const std::vector<std::wstring> selected = selected_paths();
    std::vector<HistoryChange> changes;
    run_while_painting(frame_.window(),
                       [&] { changes = read_history_changes(hooks_.folder, *hooks_.computer); });
    changes_ = std::move(changes);
    show_changes(selected);
}

void HistoryWindow::show_changes(const std::vector<std::wstring>& selected_paths_to_keep) {
    const auto key_less = [this](const HistoryChange& left, const HistoryChange& right) {
        switch (sort_column_) {
        case HistoryColumn::time:
            return left.written > right.written; // newest first
        case HistoryColumn::change:
            return less_ignoring_case(left.what, right.what);
        case HistoryColumn::in_file:
            return less_ignoring_case(left.in_file, right.in_file);
        case HistoryColumn::now:
            return less_ignoring_case(left.now, right.now);
        case HistoryColumn::files:
            return less_ignoring_case(left.files_text, right.files_text);
        }
        return false;
    };
    std::stable_sort(changes_.begin(), changes_.end(), key_less);
    if (sort_reverse_)
        std::reverse(changes_.begin(), changes_.end());
    std::vector<std::vector<std::wstring>> rows;
    for (const HistoryChange& change : changes_)
        rows.push_back(
            {change.written_text, change.what, change.in_file, change.now, change.files_text});
    frame_.show_rows(files_, rows);
    mark_sorted_heading(files_, static_cast<int>(sort_column_),
                        sort_column_ == HistoryColumn::time ? sort_reverse_ : !sort_reverse_);
    for (size_t row = 0; row < changes_.size(); ++row)
        for (const HistoryEntry& file : changes_[row].files)
            if (std::find(selected_paths_to_keep.begin(), selected_paths_to_keep.end(),
                          file.path) != selected_paths_to_keep.end()) {
                ListView_SetItemState(files_, static_cast<int>(row), LVIS_SELECTED, LVIS_SELECTED);
                break;
            }
    if (ListView_GetItemCount(files_) > 0 && ListView_GetNextItem(files_, -1, LVNI_FOCUSED) < 0)
        ListView_SetItemState(files_, 0, LVIS_FOCUSED, LVIS_FOCUSED);
    // The lower list follows the selection (a comparison shown there stays
    // until the selection changes).
    if (ListWindow::selected_rows(files_) != shown_selection_)
        show_services_of_selection();
    update_buttons();
}

void HistoryWindow::sort_by(HistoryColumn column) {
    sort_reverse_ = column == sort_column_ && !sort_reverse_;
    sort_column_ = column;
    show_changes(selected_paths());
}

void HistoryWindow::select_rows(const std::vector<size_t>& rows) {
    ListView_SetItemState(files_, -1, 0, LVIS_SELECTED);
    for (size_t row : rows)
        ListView_SetItemState(files_, static_cast<int>(row), LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
    show_services_of_selection();
    update_buttons();
}

std::vector<const HistoryEntry*> HistoryWindow::selected_files() const {
    std::vector<const HistoryEntry*> files;
    for (size_t row : ListWindow::selected_rows(files_))
        if (row < changes_.size())
            for (const HistoryEntry& file : changes_[row].files)
                files.push_back(&file);
    return files;
}

std::vector<std::wstring> HistoryWindow::selected_paths() const {
    std::vector<std::wstring> paths;
    for (const HistoryEntry* file : selected_files())
        paths.push_back(file->path);
    return paths;
}

// Every service the selected lines' files hold, with the start type in the
// file and now, and the file it is in.
void HistoryWindow::show_services_of_selection() {
    shown_selection_ = ListWindow::selected_rows(files_);
    std::vector<std::vector<std::wstring>> rows;
    for (const HistoryEntry* file : selected_files())
        if (file->contents.one_service)
            rows.push_back({file->contents.one_service->service,
                            windows_name_in_file(hooks_.computer, file->contents.one_service->service,
                                                 file->contents.display_name),
                            file->in_file, file->now, file->name});
        else
            for (const ServiceStartType& entry : file->contents.start_types)
                rows.push_back({entry.service, L"", file_start_text(entry), L"", file->name});
    frame_.show_rows(differences_, rows);
    SetWindowTextW(
        differences_label_,
        (L"&Services of the selected changes (" + grouped_number(rows.size()) + L"):").c_str());
}

void HistoryWindow::update_buttons() {
    const bool any = !ListWindow::selected_rows(files_).empty();
    frame_.enable(compare_button_, any);
    frame_.enable(put_back_button_, any);
    frame_.enable(delete_button_, any);
    frame_.enable(folder_button_, any && hooks_.show_in_folder);
}

// A batch's thousands of start types are read off the window's thread.
StartTypeComparison HistoryWindow::selected_comparison() const {
    const std::vector<ServiceStartType> merged =
        merge_start_types(start_types_oldest_first(selected_files()));
    StartTypeComparison comparison;
    run_while_painting(frame_.window(),
                       [&] { comparison = compare_with_now(*hooks_.computer, merged); });
    return comparison;
}

void HistoryWindow::show_comparison(const StartTypeComparison& comparison) {
    // The file each shown start type comes from: the newest selected one naming it.
    RegistryNameMap<const HistoryEntry*> newest_of;
    for (const HistoryEntry* file : selected_files())
        for (const ServiceStartType& item : file->contents.start_types) {
            const HistoryEntry*& newest = newest_of[item.service];
            if (!newest || file->written >= newest->written)
                newest = file;
        }
    auto file_of = [&newest_of](const std::wstring& service) -> const HistoryEntry* {
        const auto found = newest_of.find(service);
        return found == newest_of.end() ? nullptr : found->second;
    };
    auto row_of = [&](const std::wstring& service, std::wstring in_file, std::wstring now) {
        const HistoryEntry* file = file_of(service);
        return std::vector<std::wstring>{
            service,
            file && file->contents.one_service
                ? windows_name_in_file(hooks_.computer, service, file->contents.display_name)
                : L"",
            std::move(in_file), std::move(now), file ? file->name : L""};
    };
    std::vector<std::vector<std::wstring>> rows;
    for (const StartTypeDifference& difference : comparison.differing)
        rows.push_back(row_of(difference.now.service, file_start_text(difference.in_file),
                              now_start_text(difference)));
    for (const std::wstring& service : comparison.missing_here)
        rows.push_back(row_of(service, L"", L"not on this computer"));
    frame_.show_rows(differences_, rows);
    SetWindowTextW(differences_label_,
                   rows.empty() ? L"&Differences from now: none, the start types are those of now."
                                : (L"&Differences from now (" +
                                   std::to_wstring(comparison.differing.size()) + L"):")
                                      .c_str());
}

void HistoryWindow::compare_selected() {
    try {
        show_comparison(selected_comparison());
    } catch (...) {
        show_failure(frame_.window(), HISTORY_TITLE);
    }
}

void HistoryWindow::put_back_selected() {
    try {
        std::vector<std::wstring> names;
        for (const HistoryEntry* file : selected_files())
            names.push_back(file->name);
        const StartTypeComparison comparison = selected_comparison();
        show_comparison(comparison);
        const ChangePlan plan = put_back_plan(comparison.differing, joined(names));
        if (plan.changes.empty()) {
            show_message_box(
                frame_.window(), HISTORY_TITLE,
                L"Nothing to put back: the selected files hold the start types of now.",
                MB_ICONINFORMATION | MB_OK);
            return;
        }
        // What the window shows afterwards is read while it still takes no
        // input: a key typed after its focus came back is never lost to a read.
        const auto paused = frame_.pause_input();
        hooks_.run_plan(plan);
        reload();
        show_comparison(selected_comparison());
    } catch (...) {
        show_failure(frame_.window(), HISTORY_TITLE);
    }
}

void HistoryWindow::delete_selected() {
    const std::vector<std::wstring> paths = selected_paths();
    if (paths.empty())
        return;
    std::vector<std::wstring> names;
    for (const HistoryEntry* file : selected_files())
        names.push_back(file->name);
    const std::wstring question =
        paths.size() == 1 ? L"Move this file to the Recycle Bin?\n\n" + paths.front()
                          : L"Move these " + std::to_wstring(paths.size()) +
                                L" files to the Recycle Bin?\n\n" + first_names_lines(names);
    if (show_message_box(frame_.window(), DELETE_TITLE, question,
                         MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return;
    // Double-NUL-terminated list of full paths.
    std::wstring list;
    for (const std::wstring& path : paths)
        list += path + L'\0';
    list += L'\0';
    SHFILEOPSTRUCTW operation{};
    operation.hwnd = frame_.window();
    operation.wFunc = FO_DELETE;
    operation.pFrom = list.c_str();
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    const int result = SHFileOperationW(&operation);
    reload();
    if (result != 0 || operation.fAnyOperationsAborted)
        show_error_box(frame_.window(), DELETE_TITLE,
                       L"Not every file could be moved to the Recycle Bin (error " +
                           std::to_wstring(result) + L").");
}

void HistoryWindow::show_selected_in_folder() {
    const std::vector<std::wstring> paths = selected_paths();
    if (!paths.empty() && hooks_.show_in_folder)
        hooks_.show_in_folder(frame_.window(), paths.front());
}

void HistoryWindow::handle_command(int id) {
    switch (id) {
    case IDOK:
    case ID_COMPARE:
        compare_selected();
        return;
    case ID_PUT_BACK:
        put_back_selected();
        return;
    case ID_OPEN_FOLDER:
        show_selected_in_folder();
        return;
    case ID_DELETE:
        delete_selected();
        return;
    case IDCANCEL:
        frame_.close();
        return;
    default:
        return;
    }
}

void HistoryWindow::handle_notify(const NMHDR& header, LPARAM lparam) {
    if (header.hwndFrom != files_)
        return;
    switch (header.code) {
    case LVN_COLUMNCLICK:
        sort_by(static_cast<HistoryColumn>(reinterpret_cast<const NMLISTVIEW*>(lparam)->iSubItem));
        return;
    case LVN_ITEMCHANGED:
        update_buttons();
        // One click changes several rows: their services are listed once.
        if (!services_update_posted_ &&
            (reinterpret_cast<const NMLISTVIEW*>(lparam)->uChanged & LVIF_STATE)) {
            services_update_posted_ = true;
            PostMessageW(frame_.window(), WM_SHOW_SELECTED_SERVICES, 0, 0);
        }
        return;
    case LVN_KEYDOWN: {
        const WORD key = reinterpret_cast<const NMLVKEYDOWN*>(lparam)->wVKey;
        if (key == VK_DELETE)
            delete_selected();
        // Ctrl+1 … Ctrl+5 sort by the columns as a click on their headings does.
        else if (key >= '1' && key <= '5' && GetKeyState(VK_CONTROL) < 0)
            sort_by(static_cast<HistoryColumn>(key - '1'));
        return;
    }
    case NM_DBLCLK:
        compare_selected();
        return;
    default:
        return;
    }
}

void HistoryWindow::run_modal() {
    frame_.run_modal(files_);
}

// ---- Compare with a start-type file ----

CompareWindow::CompareWindow(HWND owner, std::wstring file, StartTypeWindowHooks hooks)
    : hooks_(std::move(hooks)), file_(std::move(file)),
      frame_(owner, COMPARE_TITLE, SIZE{760, 460}, SIZE{480, 300},
             ListWindowHandlers{[this](int id) { handle_command(id); }, {}, {}}) {
    summary_ = frame_.add_label(L"");
    differences_ = frame_.add_list({{L"Service", 160},
                                    {L"Display name", 220},
                                    {L"In file", 120},
                                    {L"Now", 120},
                                    {L"Status", 80}},
                                   0, LVS_EX_CHECKBOXES, 3);
    missing_label_ = frame_.add_label(L"&Not on this computer (left out, never created):");
    missing_ = frame_.add_list({{L"Service", 200}, {L"In file", 150}}, LVS_NOSORTHEADER, 0, 1);
    put_back_button_ = frame_.add_button(L"&Put back selected", ID_PUT_BACK);
    frame_.add_button(L"Close", IDCANCEL);
    refresh();
}

void CompareWindow::refresh() {
    // A service the user unticked stays unticked; new ones come ticked.
    RegistryNameMap<bool> unticked;
    std::vector<bool> ticked(comparison_.differing.size());
    for (size_t row : ListWindow::checked_rows(differences_))
        if (row < ticked.size())
            ticked[row] = true;
    for (size_t row = 0; row < comparison_.differing.size(); ++row)
        if (!ticked[row])
            unticked.emplace(comparison_.differing[row].now.service, true);
    // A file of ten thousand services and their names and states take
    // seconds to read: off the window's thread, which keeps answering.
    std::vector<std::wstring> display_names;
    std::vector<std::wstring> statuses;
    run_while_painting(frame_.window(), [&] {
        if (!file_read_) {
            in_file_ = read_start_type_file(file_);
            file_read_ = true;
        }
        comparison_ = compare_with_now(*hooks_.computer, in_file_);
        std::vector<std::wstring> services;
        for (const StartTypeDifference& difference : comparison_.differing) {
            services.push_back(difference.now.service);
            display_names.push_back(display_name_of(*hooks_.computer, difference.now.service));
        }
        statuses = status_words(*hooks_.computer, services);
    });
    std::vector<std::vector<std::wstring>> rows;
    for (size_t index = 0; index < comparison_.differing.size(); ++index) {
        const StartTypeDifference& difference = comparison_.differing[index];
        rows.push_back({difference.now.service, display_names[index],
                        file_start_text(difference.in_file), now_start_text(difference),
                        statuses[index]});
    }
    std::vector<bool> ticks(rows.size());
    for (size_t row = 0; row < rows.size(); ++row)
        ticks[row] = !unticked.contains(rows[row][0]);
    ListWindow::set_rows(differences_, rows, &ticks);
    RegistryNameMap<const ServiceStartType*> in_file_by_name;
    for (const ServiceStartType& entry : in_file_)
        in_file_by_name.emplace(entry.service, &entry);
    std::vector<std::vector<std::wstring>> missing_rows;
    for (const std::wstring& service : comparison_.missing_here)
        if (const auto found = in_file_by_name.find(service); found != in_file_by_name.end())
            missing_rows.push_back({service, file_start_text(*found->second)});
    ListWindow::set_rows(missing_, missing_rows);
    SetWindowTextW(summary_, (L"&Start types that differ from " + file_ + L" (" +
                              std::to_wstring(rows.size()) + L" of " +
                              std::to_wstring(in_file_.size()) + L"):")
                                 .c_str());
    frame_.enable(put_back_button_, !rows.empty());
}

void CompareWindow::set_checked(const std::vector<size_t>& rows) {
    const int count = ListView_GetItemCount(differences_);
    for (int row = 0; row < count; ++row)
        ListView_SetCheckState(differences_, row,
                               std::find(rows.begin(), rows.end(), static_cast<size_t>(row)) !=
                                   rows.end());
}

void CompareWindow::put_back_checked() {
    try {
        std::vector<StartTypeDifference> chosen;
        for (size_t row : ListWindow::checked_rows(differences_))
            if (row < comparison_.differing.size())
                chosen.push_back(comparison_.differing[row]);
        if (chosen.empty()) {
            show_message_box(frame_.window(), COMPARE_TITLE,
                             L"Tick the services to put back first.", MB_ICONINFORMATION | MB_OK);
            return;
        }
        // Refreshed while the window still takes no input: a key typed after
        // its focus came back is never lost to the reads of the refresh.
        const auto paused = frame_.pause_input();
        hooks_.run_plan(put_back_plan(chosen, file_));
        refresh();
    } catch (...) {
        show_failure(frame_.window(), COMPARE_TITLE);
    }
}

void CompareWindow::handle_command(int id) {
    if (id == ID_PUT_BACK || id == IDOK)
        put_back_checked();
    else if (id == IDCANCEL)
        frame_.close();
}

void CompareWindow::run_modal() {
    frame_.run_modal(differences_);
}

// ---- Entry points ----

void show_history_window(HWND owner, StartTypeWindowHooks hooks) {
    try {
        HistoryWindow window(owner, std::move(hooks));
        window.run_modal();
    } catch (...) {
        show_failure(owner, HISTORY_TITLE);
    }
}

namespace {

std::optional<std::wstring> open_start_type_file(HWND owner, const std::wstring& folder) {
    return choose_file_to_open(
        owner, {COMPARE_TITLE,
                L"Start-type files (*.reg;*.inf)\0*.reg;*.inf\0All files (*.*)\0*.*\0", folder});
}

} // namespace

void show_compare_window(
    HWND owner, StartTypeWindowHooks hooks,
    const std::function<std::optional<std::wstring>(HWND, const std::wstring&)>& choose) {
    const std::optional<std::wstring> file =
        choose ? choose(owner, hooks.folder) : open_start_type_file(owner, hooks.folder);
    if (!file)
        return;
    try {
        CompareWindow window(owner, *file, std::move(hooks));
        window.run_modal();
    } catch (...) {
        show_failure(owner, COMPARE_TITLE);
    }
}
