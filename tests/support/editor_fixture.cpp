#include "support/editor_fixture.h"

#include "core/start_type_file.h"
#include "system/shown_desktop.h"
#include "system/start_type_backup.h"
#include "support/dialog_driver.h"
#include "ui/ui_support.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

const wchar_t SERVICES_KEY[] = L"SYSTEM\\CurrentControlSet\\Services";

std::vector<std::wstring> split_crlf(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

void delete_tree(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::wstring path = folder + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                delete_tree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

std::optional<std::wstring> environment_value(const wchar_t* name) {
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return std::nullopt;
    std::wstring value(size, L'\0');
    DWORD length = GetEnvironmentVariableW(name, value.data(), size);
    value.resize(length);
    return value;
}

} // namespace

void EditorTest::TearDown() {
    close_editor();
    pump_messages_for(20ms);
}

RegistryServiceEditor& EditorTest::open_editor(EditorSetup setup) {
    INITCOMMONCONTROLSEX common{sizeof(common), ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&common);
    EditorHooks hooks;
    hooks.shell_runas =
        setup.shell_runas ? setup.shell_runas : ShellRunas([](const std::wstring&) -> INT_PTR {
            ADD_FAILURE() << "unexpected relaunch";
            return 0;
        });
    hooks.open_url =
        setup.open_url ? setup.open_url
                       : UrlOpener([](const std::wstring&) { ADD_FAILURE() << "unexpected link"; });
    hooks.startup_prompt_delay = setup.startup_prompt_delay;
    hooks.status_refresh_period = setup.status_refresh_period;
    if (setup.work_area)
        hooks.work_area = [area = *setup.work_area](HWND) { return area; };
    hooks.open_backups_folder = setup.open_backups_folder;
    hooks.line_after_backup = backups_place_line_once(setup.shown_desktop);
    hooks.choose_restore_file = setup.choose_restore_file;
    hooks.show_file_in_folder = setup.show_file_in_folder;
    hooks.choose_start_type_file = setup.choose_start_type_file;
    hooks.connect = setup.connect;
    hooks.settings_key = setup.settings_key;
    auto computer = std::make_shared<TestComputer>(
        TestComputerSetup{setup.admin, setup.scan, setup.snapshot_scan, setup.service_states, false,
                          setup.import_reg_file, setup.reg_tool_time_limit});
    editor_ = std::make_unique<RegistryServiceEditor>(GetModuleHandleW(nullptr), std::move(hooks),
                                                      std::move(computer));
    editor_->show(SW_SHOWNORMAL);
    pump_messages_for(30ms);
    return *editor_;
}

void EditorTest::close_editor() {
    editor_.reset();
}

std::vector<std::wstring> EditorTest::log_lines() {
    return split_crlf(window_text(controls().log_text));
}

std::vector<std::wstring> EditorTest::log_entries_without_time() {
    std::vector<std::wstring> lines = log_lines();
    for (auto& line : lines)
        line = strip_time(line);
    return lines;
}

void EditorTest::type_query_and_press_return(const std::wstring& query) {
    HWND entry = controls().search_entry;
    SetWindowTextW(entry, query.c_str());
    SendMessageW(entry, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    SendMessageW(entry, WM_CHAR, L'\r', 0x001C0001);
    SendMessageW(entry, WM_KEYUP, VK_RETURN, 0xC01C0001);
}

void EditorTest::wait_for_search_end(size_t before_lines) {
    bool ended = pump_messages_until(
        [&] {
            if (!IsWindowEnabled(controls().search_button))
                return false;
            auto entries = log_entries_without_time();
            for (size_t index = before_lines; index < entries.size(); ++index)
                if (entries[index].rfind(L"Found ", 0) == 0 ||
                    entries[index].rfind(L"Search failed: ", 0) == 0)
                    return true;
            return false;
        },
        60s);
    ASSERT_TRUE(ended) << "the search did not end";
    pump_messages_for(20ms);
}

void EditorTest::search_and_wait(const std::wstring& query) {
    size_t before = log_line_count();
    type_query_and_press_return(query);
    wait_for_search_end(before);
}

std::vector<std::vector<std::wstring>> EditorTest::table_rows() {
    HWND list = controls().tree;
    int count = ListView_GetItemCount(list);
    std::vector<std::vector<std::wstring>> rows;
    for (int row = 0; row < count; ++row) {
        std::vector<std::wstring> cells;
        for (int column = 0; column < 4; ++column) {
            wchar_t buffer[1024] = {};
            LVITEMW item{};
            item.iSubItem = column;
            item.pszText = buffer;
            item.cchTextMax = 1024;
            SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                         reinterpret_cast<LPARAM>(&item));
            cells.emplace_back(buffer);
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

std::vector<std::wstring> EditorTest::column_texts(int column) {
    HWND list = controls().tree;
    std::vector<std::wstring> texts;
    for (int row = 0; row < ListView_GetItemCount(list); ++row) {
        wchar_t buffer[1024] = {};
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = buffer;
        item.cchTextMax = 1024;
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
        texts.emplace_back(buffer);
    }
    return texts;
}

std::vector<std::wstring> EditorTest::heading_texts() {
    HWND header = ListView_GetHeader(controls().tree);
    std::vector<std::wstring> texts;
    int count = Header_GetItemCount(header);
    for (int index = 0; index < count; ++index) {
        wchar_t buffer[256] = {};
        HDITEMW item{};
        item.mask = HDI_TEXT | HDI_WIDTH;
        item.pszText = buffer;
        item.cchTextMax = 256;
        Header_GetItem(header, index, &item);
        if (item.cxy > 0) // a column View > Columns does not show has no width
            texts.emplace_back(buffer);
    }
    return texts;
}

std::vector<std::wstring> EditorTest::selected_keys() {
    HWND list = controls().tree;
    std::vector<std::wstring> keys;
    auto rows = table_rows();
    int item = -1;
    while ((item = ListView_GetNextItem(list, item, LVNI_SELECTED)) != -1)
        keys.push_back(rows[static_cast<size_t>(item)][0]);
    return keys;
}

void EditorTest::click_heading(int column) {
    HWND header = ListView_GetHeader(controls().tree);
    RECT box{};
    Header_GetItemRect(header, column, &box);
    LPARAM point = MAKELPARAM((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, point);
    SendMessageW(header, WM_LBUTTONUP, 0, point);
    pump_messages_for(20ms);
}

void EditorTest::click_row(int row) {
    HWND list = controls().tree;
    ListView_EnsureVisible(list, row, FALSE);
    RECT box{};
    box.left = LVIR_LABEL;
    SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&box));
    LPARAM point = MAKELPARAM(box.left + 5, (box.top + box.bottom) / 2);
    PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, point);
    PostMessageW(list, WM_LBUTTONUP, 0, point);
    pump_messages_for(60ms);
}

std::optional<int> EditorTest::row_of_key(const std::wstring& key) {
    auto rows = table_rows();
    for (size_t index = 0; index < rows.size(); ++index)
        if (rows[index][0] == key)
            return static_cast<int>(index);
    return std::nullopt;
}

void EditorTest::press(HWND button) {
    ASSERT_TRUE(IsWindowEnabled(button));
    SendMessageW(GetParent(button), WM_COMMAND,
                 MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(button)), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

void EditorTest::press_key(HWND target, WPARAM key, Keys held, std::chrono::milliseconds settle) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = held.shift ? 0x80 : 0;
    keys[VK_CONTROL] = held.control ? 0x80 : 0;
    keys[VK_MENU] = held.alt ? 0x80 : 0;
    keys[key & 0xFF] = 0x80;
    SetKeyboardState(keys);
    UINT scan = MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
    LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16) | (held.alt ? (1LL << 29) : 0);
    bool system_key = held.alt || key == VK_F10; // F10 comes as a system key
    PostMessageW(target, system_key ? WM_SYSKEYDOWN : WM_KEYDOWN, key, down);
    PostMessageW(target, system_key ? WM_SYSKEYUP : WM_KEYUP, key, down | (3LL << 30));
    pump_through_window_for(settle);
    keys[VK_SHIFT] = keys[VK_CONTROL] = keys[VK_MENU] = 0;
    keys[key & 0xFF] = 0;
    SetKeyboardState(keys);
}

void EditorTest::pump_through_window_for(std::chrono::milliseconds duration) {
    auto deadline = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < deadline) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (editor_ && editor_->translate_dialog_keys(message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

HWND EditorTest::focused_control() {
    HWND focus = GetFocus();
    if (focus && GetParent(focus) == controls().value_data_combo)
        return controls().value_data_combo;
    return focus;
}

std::wstring expected_start_text(std::optional<unsigned long> start) {
    if (!start)
        return L"Not found";
    static const wchar_t* const labels[] = {L"Boot", L"System", L"Automatic", L"Manual",
                                            L"Disabled"};
    std::wstring label = *start <= 4 ? labels[*start] : L"Unknown";
    return std::to_wstring(*start) + L" - " + label;
}

std::optional<unsigned long> service_start(const std::wstring& service) {
    std::wstring subkey = std::wstring(SERVICES_KEY) + L"\\" + service;
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, subkey.c_str(), L"Start",
                     RRF_RT_REG_DWORD | RRF_SUBKEY_WOW6464KEY, nullptr, &value,
                     &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

std::vector<std::wstring> service_key_names() {
    HKEY services = nullptr;
    std::vector<std::wstring> names;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, SERVICES_KEY, 0, KEY_READ | KEY_WOW64_64KEY, &services) !=
        ERROR_SUCCESS)
        return names;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256] = {};
        DWORD length = 256;
        if (RegEnumKeyExW(services, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    RegCloseKey(services);
    return names;
}

TemporaryProfile::TemporaryProfile(UntouchedStartTypes untouched) {
    static std::atomic<unsigned> counter{0};
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    folder_ = std::wstring(temp) + L"dorvanel-profile-" + std::to_wstring(GetCurrentProcessId()) +
              L"-" + std::to_wstring(++counter);
    if (!folder_.empty() && folder_.back() == L'\\')
        folder_.pop_back();
    delete_tree(folder_);
    CreateDirectoryW(folder_.c_str(), nullptr);
    old_profile_ = environment_value(L"USERPROFILE");
    SetEnvironmentVariableW(L"USERPROFILE", folder_.c_str());
    if (untouched == UntouchedStartTypes::already_saved) {
        CreateDirectoryW((folder_ + L"\\Desktop").c_str(), nullptr);
        CreateDirectoryW(backup_folder().c_str(), nullptr);
        const std::string bytes = write_start_types_reg({{L"Spooler", 2, std::nullopt}});
        std::ofstream file(std::filesystem::path(backup_folder() + L"\\" +
                                                 start_types_file_stem(this_computer_name()) +
                                                 L"_20000101_000000.reg"),
                           std::ios::binary);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

TemporaryProfile::~TemporaryProfile() {
    SetEnvironmentVariableW(L"USERPROFILE", old_profile_ ? old_profile_->c_str() : nullptr);
    delete_tree(folder_);
}

std::vector<std::wstring> TemporaryProfile::backup_files() const {
    std::vector<std::wstring> files;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((backup_folder() + L"\\*.reg").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return files;
    do {
        if (std::wstring_view(found.cFileName).substr(0, 11) != L"StartTypes_")
            files.push_back(backup_folder() + L"\\" + found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return files;
}

std::wstring read_utf16_file(const std::wstring& path) {
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::wstring text;
    for (size_t index = 0; index + 1 < bytes.size(); index += 2)
        text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[index]) |
                                     (static_cast<unsigned char>(bytes[index + 1]) << 8));
    if (!text.empty() && text.front() == 0xFEFF)
        text.erase(0, 1);
    return text;
}

bool has_time_prefix(const std::wstring& line) {
    if (line.size() < 11 || line[0] != L'[' || line[3] != L':' || line[6] != L':' ||
        line[9] != L']' || line[10] != L' ')
        return false;
    for (size_t index : {1, 2, 4, 5, 7, 8})
        if (!iswdigit(line[index]))
            return false;
    return true;
}

std::wstring strip_time(const std::wstring& line) {
    return has_time_prefix(line) ? line.substr(11) : line;
}

std::vector<SeenDialog> EditorTest::apply_answering(const std::vector<Answer>& answers) {
    return run_answering([this] { press(controls().apply_button); }, answers);
}

void EditorTest::menu_command(UINT command) {
    SendMessageW(editor().window(), WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

std::vector<SeenDialog> EditorTest::run_answering(const std::function<void()>& action,
                                                  const std::vector<Answer>& answers) {
    std::vector<std::unique_ptr<DialogAnswerer>> answerers;
    for (const Answer& answer : answers)
        answerers.push_back(
            std::make_unique<DialogAnswerer>(answer.title, answer.button, answer.typed));
    UnansweredBoxCloser closer;
    action();
    std::vector<SeenDialog> seen;
    for (auto& answerer : answerers)
        seen.push_back(answerer->result());
    for (const SeenDialog& box : closer.unanswered())
        ADD_FAILURE() << "a box nobody answered: " << testing::PrintToString(box.title) << ": "
                      << testing::PrintToString(box.text);
    pump_messages_for(20ms);
    return seen;
}

std::wstring clipboard_text() {
    std::wstring text;
    if (!OpenClipboard(nullptr))
        return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}
