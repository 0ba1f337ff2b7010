// The service table's context menu, its shortcuts, hover tips and empty text,
// each through the real menu or key on services added to the prefix.
#include "support/editor_fixture.h"

#include "support/dialog_driver.h"
#include "support/registry_fixture.h"
#include "ui/ui_support.h"
#include "window/control_ids.h"
#include "window/commands.h"
#include "core/security_template.h"

#include <commctrl.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

const std::wstring PREFIX = L"DorvanelMenuSvc";
const std::wstring SERVICES = L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\";
const std::wstring LONG_IMAGE =
    L"C:\\Program Files\\Dorvanel Menu Test\\" + std::wstring(120, L'x') + L"\\service.exe";

// The window owns more than one tip control; the row tip is the one that
// holds a tool for the table.
struct RowTipSearch {
    HWND owner;
    HWND table;
    HWND tip;
};

BOOL CALLBACK find_row_tip(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<RowTipSearch*>(data);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (GetWindow(window, GW_OWNER) != search->owner || _wcsicmp(name, TOOLTIPS_CLASSW) != 0)
        return TRUE;
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = search->table;
    tool.uId = 1;
    if (!SendMessageW(window, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)))
        return TRUE;
    search->tip = window;
    return FALSE;
}

void clear_clipboard() {
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

// Waits for the save dialog titled `title`, types `file` into its name box
// and presses Save; false when no such dialog came.
std::future<bool> save_through_dialog(const std::wstring& title, const std::wstring& file) {
    return std::async(std::launch::async, [title, file] {
        auto deadline = std::chrono::steady_clock::now() + 15s;
        HWND dialog = nullptr;
        while (!(dialog = find_process_window(title)) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        if (!dialog)
            return false;
        std::this_thread::sleep_for(300ms);
        // The file name box: a combo box (cmb13) or an edit (edt1) in the standard dialog.
        HWND name = GetDlgItem(dialog, 0x47C);
        if (!name)
            name = GetDlgItem(dialog, 0x480);
        SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(file.c_str()));
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        return true;
    });
}

std::string file_bytes(const std::wstring& file) {
    std::ifstream in(std::filesystem::path(file), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

class TableMenuTest : public EditorTest {
  protected:
    void SetUp() override {
        alpha_.set_dword(L"Start", 3);
        alpha_.set_text(L"DisplayName", L"Menu Alpha");
        alpha_.set_text(L"Description", L"Alpha keeps the menu tests company.");
        alpha_.set_text(L"ImagePath", LONG_IMAGE);
        bravo_.set_dword(L"Start", 2);
        bravo_.set_text(L"DisplayName", L"Menu Bravo, with a comma");
        bravo_.set_text(L"ImagePath", L"C:\\b.exe");
        clear_clipboard();
    }

    void open_with_rows(EditorSetup setup = {}) {
        open_editor(std::move(setup));
        search_and_wait(PREFIX);
        ASSERT_EQ(column_texts(0), (std::vector<std::wstring>{PREFIX + L"A", PREFIX + L"B"}));
    }
    void select_rows(std::vector<int> rows) {
        HWND list = controls().tree;
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
        for (int row : rows)
            ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED,
                                  LVIS_SELECTED | LVIS_FOCUSED);
        pump_messages_for(50ms);
        SetFocus(list);
    }
    // Opens the menu with Shift+F10 in the table and types keys into it.
    SeenMenu choose_from_menu(const std::wstring& keys) {
        MenuAnswerer menu(keys);
        press_key(controls().tree, VK_F10, {.shift = true}, 100ms);
        SeenMenu seen = menu.result();
        pump_messages_for(50ms);
        return seen;
    }

    TestKey alpha_ = TestKey::service(PREFIX + L"A");
    TestKey bravo_ = TestKey::service(PREFIX + L"B");
};

TEST_F(TableMenuTest, MenuOpensByRightClickShiftF10AndMenuKeyWithItsEntries) {
    open_with_rows();
    select_rows({0});
    const std::vector<std::wstring> entries = {L"Copy\tCtrl+C",
                                               L"Copy key name",
                                               L"Copy registry path",
                                               L"",
                                               L"Read",
                                               L"Set start type",
                                               L"",
                                               L"Start",
                                               L"Stop",
                                               L"Restart",
                                               L"",
                                               L"Properties\u2026\tAlt+Enter",
                                               L"",
                                               L"Open backups folder",
                                               L"Export to CSV\u2026",
                                               L"Export as Group Policy template\u2026"};
    {
        MenuAnswerer menu(L"\x1B");
        RECT row{};
        ListView_GetItemRect(controls().tree, 0, &row, LVIR_LABEL);
        LPARAM at = MAKELPARAM(row.left + 5, (row.top + row.bottom) / 2);
        PostMessageW(controls().tree, WM_RBUTTONUP, 0, at);
        SendMessageW(controls().tree, WM_RBUTTONDOWN, MK_RBUTTON, at);
        pump_messages_for(100ms);
        SeenMenu seen = menu.result();
        ASSERT_TRUE(seen.found) << "right click";
        EXPECT_EQ(seen.items, entries);
        // One row: everything but the backups folder, which has no opener here.
        EXPECT_EQ(seen.enabled,
                  (std::vector<bool>{true, true, true, false, true, true, false, true, true, true,
                                     false, true, false, false, true, true}));
    }
    for (WPARAM key : {WPARAM{VK_APPS}, WPARAM{VK_F10}}) {
        MenuAnswerer menu(L"\x1B");
        press_key(controls().tree, key, {.shift = key == VK_F10}, 100ms);
        EXPECT_TRUE(menu.result().found) << key;
    }
    // Several rows: setting their start type goes through the batch change.
    select_rows({0, 1});
    SeenMenu several = choose_from_menu(L"\x1B");
    ASSERT_TRUE(several.found);
    EXPECT_TRUE(several.enabled[5]);
    EXPECT_TRUE(several.enabled[0]);
}

TEST_F(TableMenuTest, CopyCommandsPutTheSelectedRowsOnTheClipboard) {
    open_with_rows();
    select_rows({0, 1});
    // The services are unknown to the Service Control Manager: no status.
    const std::wstring rows_text =
        L"Registry Key\tDisplay Name\tCurrent Start\tImagePath\tStatus\r\n" + PREFIX +
        L"A\tMenu Alpha\t3 - Manual\t" + LONG_IMAGE + L"\t\r\n" + PREFIX +
        L"B\tMenu Bravo, with a comma\t2 - Automatic\tC:\\b.exe\t\r\n";
    choose_from_menu(L"c");
    EXPECT_EQ(clipboard_text(), rows_text);
    clear_clipboard();
    press_key(controls().tree, 'C', {.control = true});
    EXPECT_EQ(clipboard_text(), rows_text);
    choose_from_menu(L"k");
    EXPECT_EQ(clipboard_text(), PREFIX + L"A\r\n" + PREFIX + L"B");
    choose_from_menu(L"p");
    EXPECT_EQ(clipboard_text(), SERVICES + PREFIX + L"A\r\n" + SERVICES + PREFIX + L"B");
}

TEST_F(TableMenuTest, CtrlASelectsEveryRow) {
    open_with_rows();
    select_rows({1});
    press_key(controls().tree, 'A', {.control = true});
    EXPECT_EQ(selected_keys(), (std::vector<std::wstring>{PREFIX + L"A", PREFIX + L"B"}));
}

TEST_F(TableMenuTest, ReadFillsTheFieldsFromTheRowAndReadsItAgain) {
    open_with_rows();
    click_row(1);
    editor().set_path_var(L"HKCU\\Software");
    editor().set_value_name_var(L"Other");
    size_t before = log_line_count();
    choose_from_menu(L"r");
    EXPECT_EQ(editor().path_var(), SERVICES + PREFIX + L"B");
    EXPECT_EQ(editor().value_name_var(), L"Start");
    EXPECT_EQ(editor().current_value_var(), L"2 - Automatic (REG_DWORD)");
    EXPECT_EQ(log_entries_without_time().size(), before + 1);
}

TEST_F(TableMenuTest, SetStartTypeRunsTheApplyChecksForTheRow) {
    TemporaryProfile profile;
    open_with_rows();
    click_row(0);
    editor().set_path_var(L"HKCU\\Software\\Elsewhere");
    editor().set_backup_var(false);
    DialogAnswerer confirm(L"Confirm registry write", L"Yes");
    DialogAnswerer updated(L"Registry updated", L"OK");
    choose_from_menu(L"td"); // Set start type > Disabled
    SeenDialog asked = confirm.result();
    ASSERT_TRUE(asked.found);
    EXPECT_EQ(asked.text, L"This will set:\n\n" + SERVICES + PREFIX + L"A\\Start\n\n" + PREFIX +
                              L"A: 3 - Manual -> 4 - Disabled\n\nContinue?");
    EXPECT_EQ(asked.icon, L"question");
    EXPECT_TRUE(updated.result().found);
    EXPECT_EQ(alpha_.dword_value(L"Start"), 4u);
    EXPECT_EQ(editor().value_data_var(), L"Disabled (4)");
    EXPECT_EQ(table_rows()[0][2], L"4 - Disabled");
}

TEST_F(TableMenuTest, OpenBackupsFolderHandsTheWindowToTheOpener) {
    std::vector<HWND> owners;
    open_with_rows({.open_backups_folder = [&](HWND owner) { owners.push_back(owner); }});
    select_rows({0});
    SeenMenu seen = choose_from_menu(L"b");
    ASSERT_TRUE(seen.found);
    EXPECT_TRUE(seen.enabled[11]);
    EXPECT_EQ(owners, std::vector<HWND>{editor().window()});
}

TEST_F(TableMenuTest, ExportWritesTheListedServicesAsUtf8CsvThroughTheSaveDialog) {
    open_with_rows();
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    std::wstring file = std::wstring(temp) + L"dorvanel-menu-export.csv";
    DeleteFileW(file.c_str());
    auto saver = save_through_dialog(L"Export to CSV", file);
    choose_from_menu(L"e");
    ASSERT_TRUE(saver.get()) << "no save dialog";
    ASSERT_TRUE(pump_messages_until([&] { return std::filesystem::exists(file); }, 10s));
    const std::string bytes = file_bytes(file);
    std::string narrow_prefix(PREFIX.begin(), PREFIX.end());
    std::string narrow_image(LONG_IMAGE.begin(), LONG_IMAGE.end());
    EXPECT_EQ(bytes, "\xEF\xBB\xBF"
                     "Registry Key,Display Name,Current Start,ImagePath,Status,Description\r\n" +
                         narrow_prefix + "A,Menu Alpha,3 - Manual," + narrow_image +
                         ",,Alpha keeps the menu tests company.\r\n" + narrow_prefix +
                         "B,\"Menu Bravo, with a comma\",2 - Automatic,C:\\b.exe,,\r\n");
    DeleteFileW(file.c_str());
}

// The template holds the selected services, or every listed one when none is
// selected; a start the template cannot hold refuses the export before the
// save dialog, naming the service, and nothing is written.
TEST_F(TableMenuTest, GroupPolicyTemplateHoldsTheChosenServicesOrIsRefused) {
    open_with_rows();
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring file = std::wstring(temp) + L"dorvanel-menu-export.inf";
    struct Case {
        std::vector<int> selected;
        std::vector<TemplateService> expected;
    };
    const Case cases[] = {
        {{1}, {{PREFIX + L"B", 2}}},
        {{}, {{PREFIX + L"A", 3}, {PREFIX + L"B", 2}}},
    };
    for (const Case& item : cases) {
        DeleteFileW(file.c_str());
        select_rows(item.selected);
        auto saver = save_through_dialog(L"Export as Group Policy template", file);
        if (item.selected.empty())
            editor().run_command(IDM_FILE_EXPORT_POLICY_TEMPLATE); // the File menu's item
        else
            choose_from_menu(L"g");
        ASSERT_TRUE(saver.get()) << "no save dialog";
        ASSERT_TRUE(pump_messages_until([&] { return std::filesystem::exists(file); }, 10s));
        pump_messages_for(100ms);
        EXPECT_EQ(parse_security_template(file_bytes(file)), item.expected);
    }

    // Bravo starts with the system now: the template has no such start.
    bravo_.set_dword(L"Start", 1);
    DeleteFileW(file.c_str());
    select_rows({0, 1});
    DialogAnswerer refusal(L"Export failed", L"OK");
    choose_from_menu(L"g");
    SeenDialog seen = refusal.result();
    ASSERT_TRUE(seen.found);
    EXPECT_NE(seen.text.find(PREFIX + L"B"), std::wstring::npos) << seen.text;
    EXPECT_EQ(seen.text.find(PREFIX + L"A"), std::wstring::npos) << seen.text;
    pump_messages_for(300ms);
    EXPECT_EQ(find_process_window(L"Export as Group Policy template"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(file));

    // With none selected every listed service is meant: the template holds
    // those it can, and the log names the one left out and why.
    select_rows({});
    auto saver = save_through_dialog(L"Export as Group Policy template", file);
    editor().run_command(IDM_FILE_EXPORT_POLICY_TEMPLATE);
    ASSERT_TRUE(saver.get()) << "no save dialog";
    ASSERT_TRUE(pump_messages_until([&] { return std::filesystem::exists(file); }, 10s));
    pump_messages_for(100ms);
    EXPECT_EQ(parse_security_template(file_bytes(file)),
              (std::vector<TemplateService>{{PREFIX + L"A", 3}}));
    const std::vector<std::wstring> lines = log_lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[lines.size() - 2].find(L"Exported 1 service to a Group Policy template: "),
              std::wstring::npos)
        << lines[lines.size() - 2];
    EXPECT_NE(lines.back().find(L"Left out 1 service a template cannot hold: " + PREFIX +
                                L"B (1 - System)."),
              std::wstring::npos)
        << lines.back();
    DeleteFileW(file.c_str());
}

TEST_F(TableMenuTest, RowTipsShowTheDescriptionAndCutOffTexts) {
    open_with_rows();
    EXPECT_EQ(editor().row_tip_text(0, ServiceColumn::key), L"Alpha keeps the menu tests company.");
    EXPECT_EQ(editor().row_tip_text(0, ServiceColumn::image),
              LONG_IMAGE + L"\r\n\r\nAlpha keeps the menu tests company.");
    EXPECT_EQ(editor().row_tip_text(1, ServiceColumn::image), L""); // short, no description

    // The tip control asks the window for the text of the cell under the mouse.
    RowTipSearch tip{editor().window(), controls().tree, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), find_row_tip, reinterpret_cast<LPARAM>(&tip));
    ASSERT_NE(tip.tip, nullptr);
    auto tip_text_at = [&](int row, int column) {
        RECT cell{};
        ListView_GetSubItemRect(controls().tree, row, column, LVIR_LABEL, &cell);
        PostMessageW(controls().tree, WM_MOUSEMOVE, 0,
                     MAKELPARAM(cell.left + 4, (cell.top + cell.bottom) / 2));
        pump_through_window_for(30ms);
        wchar_t text[1024] = {};
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.hwnd = controls().tree;
        tool.uId = 1;
        tool.lpszText = text;
        SendMessageW(tip.tip, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&tool));
        return std::wstring(text);
    };
    EXPECT_EQ(tip_text_at(0, 3), LONG_IMAGE + L"\r\n\r\nAlpha keeps the menu tests company.");
    EXPECT_EQ(tip_text_at(1, 0), L"");
    EXPECT_EQ(tip_text_at(0, 1), L"Alpha keeps the menu tests company.");
}

TEST_F(TableMenuTest, EmptyTableSaysWhyAfterASearchAndNothingAtStart) {
    open_editor();
    auto markup = [&]() -> std::optional<std::wstring> {
        NMLVEMPTYMARKUP request{};
        request.hdr.hwndFrom = controls().tree;
        request.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(controls().tree));
        request.hdr.code = LVN_GETEMPTYMARKUP;
        if (!SendMessageW(editor().window(), WM_NOTIFY, request.hdr.idFrom,
                          reinterpret_cast<LPARAM>(&request)))
            return std::nullopt;
        return std::wstring(request.szMarkup);
    };
    EXPECT_EQ(markup(), std::nullopt);
    search_and_wait(L"  zzDorvanelNothing  ");
    EXPECT_EQ(markup(), L"No service matches \u201CzzDorvanelNothing\u201D.");
    search_and_wait(PREFIX);
    EXPECT_EQ(markup(), std::nullopt);
}
