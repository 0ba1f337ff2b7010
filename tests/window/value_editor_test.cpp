// The edit area end to end: a service added to the prefix's services key,
// the real registry, the real reg.exe for backups, message boxes answered by
// the test.
#include "support/editor_fixture.h"

#include "support/dialog_driver.h"
#include "support/registry_fixture.h"
#include "ui/ui_support.h"
#include "window/commands.h"

#include <commctrl.h>

#include <future>
#include <memory>
#include <thread>

namespace {

const std::wstring SERVICE_NAME = L"DorvanelTestSvcD";
const std::wstring SERVICE_PATH =
    L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\" + SERVICE_NAME;
const std::wstring INVALID_PATH_TEXT =
    L"Invalid registry path. Use a path such as:\n"
    L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Spooler";
const std::wstring UPDATED_TEXT =
    L"Registry value updated.\n\nFor services, this changes the startup type. It may not stop an "
    L"already-running service until you stop it or reboot.";
const std::wstring DRIVER_TEXT =
    L"Boot (0) and System (1) are normally for drivers, not regular Windows services.\n\n"
    L"Are you sure you want to continue?";

// The service warning for a Start value outside 0 to 4.
std::wstring out_of_range_warning(const std::wstring& service, const std::wstring& value) {
    return L"Windows records this about " + service + L":\n\n\u2022 " + value +
           L" is not a start type Windows knows (those are 0 to 4).\n\nChange its start type "
           L"anyway?";
}

std::wstring confirmation_text(const std::wstring& path, const std::wstring& name,
                               const std::wstring& value_and_label) {
    return L"This will set:\n\n" + path + L"\\" + name + L"\n\nto DWORD value: " + value_and_label +
           L"\n\nContinue?";
}

// Watches for a box titled `title` and reports the caption of its default
// button (the one drawn as default, which Return presses).
std::future<std::wstring> default_button_of(const std::wstring& title) {
    return std::async(std::launch::async, [title]() -> std::wstring {
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (HWND box = find_process_window(title)) {
                std::this_thread::sleep_for(30ms); // let it finish setting itself up
                for (const wchar_t* caption : {L"Yes", L"No"}) {
                    HWND button = find_child_button(box, caption);
                    if (button &&
                        (GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                        return caption;
                }
                return L"";
            }
            std::this_thread::sleep_for(5ms);
        }
        return L"";
    });
}

bool value_exists(HKEY root, const std::wstring& subkey, const std::wstring& name) {
    return RegGetValueW(root, subkey.c_str(), name.c_str(), RRF_RT_ANY | RRF_SUBKEY_WOW6464KEY,
                        nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

} // namespace

class ValueEditorTest : public EditorTest {
  protected:
    void SetUp() override {
        service_.set_dword(L"Start", 3);
        service_.set_dword(L"ErrorControl", 1);
        service_.set_text(L"DisplayName", L"Dorvanel Test Service D");
        service_.set_text(L"ImagePath", L"%SystemRoot%\\dorvanel-test.exe", REG_EXPAND_SZ);
        service_.set_text(L"Tool", L"C:\\Tools\\agent.exe");
        user_key_.set_dword(L"Start", 3);
    }

    void open_and_select_service(bool admin = true) {
        open_editor({.admin = admin});
        search_and_wait(SERVICE_NAME);
        std::optional<int> row = row_of_key(SERVICE_NAME);
        ASSERT_TRUE(row.has_value());
        size_t before = log_line_count();
        click_row(*row);
        ASSERT_TRUE(pump_messages_until([&] { return log_line_count() > before; }, 10s));
        ASSERT_EQ(selected_keys(), std::vector<std::wstring>{SERVICE_NAME});
    }

    std::wstring start_cell() {
        return table_rows()[static_cast<size_t>(*row_of_key(SERVICE_NAME))][2];
    }
    std::vector<std::wstring> new_log_entries(size_t before) {
        auto entries = log_entries_without_time();
        return std::vector<std::wstring>(entries.begin() + static_cast<std::ptrdiff_t>(before),
                                         entries.end());
    }

    TestKey service_ = TestKey::service(SERVICE_NAME);
    TestKey user_key_ = TestKey::under_current_user(L"ValueEditorD");
    TemporaryProfile profile_{UntouchedStartTypes::already_saved};
};

TEST_F(ValueEditorTest, SelectingAServiceShowsItsStartValue) {
    open_editor();
    search_and_wait(SERVICE_NAME);
    // What the user set before selecting: the value name goes back to Start,
    // the new value and the backup choice stay.
    editor().set_path_var(L"HKCU\\Software");
    editor().set_value_name_var(L"Other");
    editor().set_value_data_var(L"Manual (3)");
    editor().set_backup_var(false);
    size_t before = log_line_count();
    click_row(*row_of_key(SERVICE_NAME));
    ASSERT_TRUE(pump_messages_until([&] { return log_line_count() > before; }, 10s));
    EXPECT_EQ(editor().path_var(), SERVICE_PATH);
    EXPECT_EQ(editor().value_name_var(), L"Start");
    EXPECT_EQ(editor().value_data_var(), L"Manual (3)");
    EXPECT_FALSE(editor().backup_var());
    EXPECT_EQ(editor().current_value_var(), L"3 - Manual (REG_DWORD)");
    EXPECT_EQ(log_entries_without_time().back(), L"Read " + SERVICE_PATH + L"\\Start: 3");
    EXPECT_EQ(start_cell(), L"3 - Manual");
}

TEST_F(ValueEditorTest, OnlyAChangeOfTheTopmostSelectedRowReadsAgain) {
    open_and_select_service();
    size_t before = log_line_count();
    int row = *row_of_key(SERVICE_NAME);
    click_row(row); // the same row again
    press_key(controls().tree, static_cast<WPARAM>(SERVICE_NAME[0]), {}, 100ms); // type-ahead
    pump_messages_for(100ms);
    EXPECT_EQ(selected_keys(), std::vector<std::wstring>{SERVICE_NAME});
    EXPECT_EQ(log_line_count(), before);
    // A different topmost row reads.
    search_and_wait(L"");
    before = log_line_count();
    click_row(row_of_key(SERVICE_NAME) == 0 ? 1 : 0);
    ASSERT_TRUE(pump_messages_until([&] { return log_line_count() > before; }, 10s));
    EXPECT_NE(editor().path_var(), SERVICE_PATH);
}

// View > Show judges a service by the Start the table shows now: one disabled
// while Manual is shown stays listed until a filter is chosen again, and then
// counts as Disabled.
TEST_F(ValueEditorTest, AWrittenStartDecidesTheNextChoiceOfFilter) {
    open_editor();
    search_and_wait(SERVICE_NAME);
    menu_command(IDM_VIEW_SHOW_MANUAL);
    std::optional<int> row = row_of_key(SERVICE_NAME);
    ASSERT_TRUE(row.has_value());
    size_t before = log_line_count();
    click_row(*row);
    ASSERT_TRUE(pump_messages_until([&] { return log_line_count() > before; }, 10s));
    ASSERT_EQ(editor().value_data_var(), L"Disabled (4)");
    auto seen =
        apply_answering({{L"Confirm registry write", L"Yes"}, {L"Registry updated", L"OK"}});
    ASSERT_TRUE(seen[1].found);
    EXPECT_EQ(start_cell(), L"4 - Disabled"); // still listed until the filter is chosen again

    menu_command(IDM_VIEW_SHOW_MANUAL);
    EXPECT_FALSE(row_of_key(SERVICE_NAME).has_value());
    menu_command(IDM_VIEW_SHOW_DISABLED);
    ASSERT_TRUE(row_of_key(SERVICE_NAME).has_value());
    EXPECT_EQ(start_cell(), L"4 - Disabled");
}

TEST_F(ValueEditorTest, BigEndianStartShowsAsBytesAndNotFoundInTheTable) {
    service_.set_raw(L"Start", REG_DWORD_BIG_ENDIAN, {0, 0, 0, 4});
    open_and_select_service();
    EXPECT_EQ(start_cell(), L"Not found");
    EXPECT_EQ(editor().current_value_var(), L"00 00 00 04 (Registry type 5)");
}

TEST_F(ValueEditorTest, DisablingTheSelectedServiceWritesBacksUpAndRefreshes) {
    open_and_select_service();
    ASSERT_EQ(editor().value_data_var(), L"Disabled (4)");
    ASSERT_TRUE(editor().backup_var());
    size_t before = log_line_count();
    std::future<std::wstring> confirmation_default = default_button_of(L"Confirm registry write");
    auto seen =
        apply_answering({{L"Confirm registry write", L"Yes"}, {L"Registry updated", L"OK"}});
    ASSERT_TRUE(seen[0].found);
    EXPECT_EQ(seen[0].text, confirmation_text(SERVICE_PATH, L"Start", L"4 - Disabled"));
    EXPECT_EQ(seen[0].icon, L"question");
    EXPECT_EQ(seen[1].icon, L"information");
    EXPECT_EQ(confirmation_default.get(), L"No"); // a stray Return never writes
    EXPECT_EQ(seen[0].owner, editor().window());
    ASSERT_TRUE(seen[1].found);
    EXPECT_EQ(seen[1].text, UPDATED_TEXT);

    EXPECT_EQ(service_.dword_value(L"Start"), 4u);
    auto backups = profile_.backup_files();
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_NE(read_utf16_file(backups[0]).find(L"[" + SERVICE_PATH + L"]"), std::wstring::npos);
    EXPECT_EQ(new_log_entries(before),
              (std::vector<std::wstring>{L"Backup exported: " + backups[0],
                                         L"Set " + SERVICE_PATH + L"\\Start: 3 -> 4 (Disabled)",
                                         L"Read " + SERVICE_PATH + L"\\Start: 4",
                                         L"DorvanelTestSvcD: Disabled takes effect when Windows "
                                         L"restarts (the Service Control Manager does not know "
                                         L"this service yet)."}));
    EXPECT_EQ(editor().current_value_var(), L"4 - Disabled (REG_DWORD)");
    EXPECT_EQ(start_cell(), L"4 - Disabled");
}

TEST_F(ValueEditorTest, ChecksStopBeforeAnythingIsWrittenOrExported) {
    struct Case {
        const char* what;
        bool admin;
        std::wstring path;
        std::wstring name;
        std::wstring data;
        std::vector<Answer> answers;
        std::wstring first_text;
    };
    const std::vector<Case> cases = {
        {"missing path",
         true,
         L" \t ",
         L"Start",
         L"4",
         {{L"Missing path", L"OK"}},
         L"Enter or select a registry path."},
        {"missing name",
         true,
         SERVICE_PATH,
         L"  ",
         L"4",
         {{L"Missing value name", L"OK"}},
         L"Enter a registry value name, for example Start."},
        {"invalid value",
         true,
         SERVICE_PATH,
         L"Start",
         L"Disabled",
         {{L"Invalid value", L"OK"}},
         L"Enter a numeric DWORD value, for example 4."},
        {"driver value declined",
         true,
         SERVICE_PATH,
         L"START",
         L"Boot (0) - drivers only",
         {{L"Driver-only startup value", L"No"}},
         DRIVER_TEXT},
        {"not administrator, own hive",
         false,
         user_key_.path(),
         L"Start",
         L"4",
         {{L"Administrator required", L"OK"}},
         L"This change requires administrator rights. Restart the app as administrator."},
        {"driver question before the administrator check",
         false,
         SERVICE_PATH,
         L"Start",
         L"System (1) - drivers only",
         {{L"Driver-only startup value", L"Yes"}, {L"Administrator required", L"OK"}},
         DRIVER_TEXT},
        {"confirmation declined",
         true,
         SERVICE_PATH,
         L"Start",
         L"4",
         {{L"Confirm registry write", L"No"}},
         confirmation_text(SERVICE_PATH, L"Start", L"4 - Disabled")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        open_editor({.admin = test.admin});
        editor().set_path_var(test.path);
        editor().set_value_name_var(test.name);
        editor().set_value_data_var(test.data);
        size_t before = log_line_count();
        auto seen = apply_answering(test.answers);
        for (size_t index = 0; index < seen.size(); ++index) {
            EXPECT_TRUE(seen[index].found) << index;
            const std::wstring& title = test.answers[index].title;
            EXPECT_EQ(seen[index].icon, title == L"Driver-only startup value" ? L"warning"
                                        : title == L"Confirm registry write"  ? L"question"
                                                                              : L"error")
                << index;
        }
        EXPECT_EQ(seen[0].text, test.first_text);
        EXPECT_EQ(log_line_count(), before);
        EXPECT_EQ(service_.dword_value(L"Start"), 3u);
        EXPECT_EQ(user_key_.dword_value(L"Start"), 3u);
        EXPECT_TRUE(profile_.backup_files().empty());
        close_editor();
    }
}

TEST_F(ValueEditorTest, DriverValueGoesOnWhenConfirmed) {
    open_and_select_service();
    editor().set_value_data_var(L"System (1) - drivers only");
    editor().set_backup_var(false);
    size_t before = log_line_count();
    std::future<std::wstring> driver_default = default_button_of(L"Driver-only startup value");
    auto seen = apply_answering({{L"Driver-only startup value", L"Yes"},
                                 {L"Confirm registry write", L"Yes"},
                                 {L"Registry updated", L"OK"}});
    EXPECT_EQ(seen[0].text, DRIVER_TEXT);
    EXPECT_EQ(seen[0].icon, L"warning");
    EXPECT_EQ(driver_default.get(), L"No");
    EXPECT_EQ(seen[1].text, confirmation_text(SERVICE_PATH, L"Start", L"1 - System"));
    EXPECT_TRUE(seen[2].found);
    EXPECT_EQ(service_.dword_value(L"Start"), 1u);
    EXPECT_EQ(new_log_entries(before),
              (std::vector<std::wstring>{L"Set " + SERVICE_PATH + L"\\Start: 3 -> 1 (System)",
                                         L"Read " + SERVICE_PATH + L"\\Start: 1",
                                         L"DorvanelTestSvcD: System takes effect when Windows "
                                         L"restarts (the Service Control Manager does not know "
                                         L"this service yet)."}));
    EXPECT_TRUE(profile_.backup_files().empty());
}

// The write would refuse it: the number is refused before the service's
// warning, the confirmation and the backup.
TEST_F(ValueEditorTest, NumberAboveDwordIsRefusedBeforeAnyQuestionOrBackup) {
    open_and_select_service();
    editor().set_value_data_var(L"4294967296");
    size_t before = log_line_count();
    auto seen = apply_answering({{L"Write failed", L"OK"}});
    ASSERT_TRUE(seen[0].found);
    EXPECT_EQ(seen[0].text, L"The value 4294967296 does not fit in a DWORD (0 to 4294967295). "
                            L"Nothing was written.");
    EXPECT_EQ(service_.dword_value(L"Start"), 3u);
    EXPECT_TRUE(profile_.backup_files().empty());
    EXPECT_EQ(new_log_entries(before),
              (std::vector<std::wstring>{L"Write failed: " + seen[0].text}));
    EXPECT_EQ(start_cell(), L"3 - Manual");
}

// A number a DWORD holds but Windows knows no start type for is warned about
// first; No leaves everything as it was.
TEST_F(ValueEditorTest, StartValueOutsideTheTableIsWarnedAboutFirst) {
    open_and_select_service();
    editor().set_value_data_var(L"7");
    auto warned = apply_answering({{L"Unusual start value", L"No"}});
    ASSERT_TRUE(warned[0].found);
    EXPECT_EQ(warned[0].text,
              out_of_range_warning(L"Dorvanel Test Service D (" + SERVICE_NAME + L")", L"7"));
    EXPECT_EQ(service_.dword_value(L"Start"), 3u);
    EXPECT_TRUE(profile_.backup_files().empty());
}

TEST_F(ValueEditorTest, WriteFailuresAreLoggedAndShownAndWriteNothing) {
    struct Case {
        const char* what;
        std::wstring path;
        bool backup;
        std::wstring expected_text; // empty: the message comes from reg or the system
    };
    const std::wstring missing_key = L"Software\\DorvanelTests\\NoSuchKeyD";
    const std::vector<Case> cases = {
        {"root alone", L"HKCU", true, L"Refusing to export an entire registry root."},
        {"no root, with backup", L"SYSTEM\\CurrentControlSet\\Services\\" + SERVICE_NAME, true,
         INVALID_PATH_TEXT},
        {"no root, without backup", L"SYSTEM\\CurrentControlSet\\Services\\" + SERVICE_NAME, false,
         INVALID_PATH_TEXT},
        {"missing key, with backup", L"HKEY_CURRENT_USER\\" + missing_key, true, L""},
        {"missing key, without backup", L"HKEY_CURRENT_USER\\" + missing_key, false, L""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        open_editor();
        editor().set_path_var(test.path);
        editor().set_value_name_var(L"DorvanelProbeValue");
        editor().set_value_data_var(L"5");
        editor().set_backup_var(test.backup);
        size_t before = log_line_count();
        auto seen =
            apply_answering({{L"Confirm registry write", L"Yes"}, {L"Write failed", L"OK"}});
        ASSERT_TRUE(seen[1].found);
        if (!test.expected_text.empty())
            EXPECT_EQ(seen[1].text, test.expected_text);
        EXPECT_FALSE(seen[1].text.empty());
        std::wstring log = window_text(controls().log_text);
        std::wstring expected_end = L"Write failed: " + seen[1].text + L"\r\n";
        for (size_t at = 0; (at = expected_end.find(L'\n', at)) != std::wstring::npos; at += 2)
            if (at == 0 || expected_end[at - 1] != L'\r')
                expected_end.insert(at, 1, L'\r');
        ASSERT_GE(log.size(), expected_end.size());
        EXPECT_EQ(log.substr(log.size() - expected_end.size()), expected_end);
        EXPECT_TRUE(has_time_prefix(log_lines()[before]));
        EXPECT_FALSE(value_exists(HKEY_CURRENT_USER, L"", L"DorvanelProbeValue"));
        EXPECT_FALSE(registry_key_exists(HKEY_CURRENT_USER, missing_key));
        EXPECT_FALSE(value_exists(HKEY_LOCAL_MACHINE,
                                  L"SYSTEM\\CurrentControlSet\\Services\\" + SERVICE_NAME,
                                  L"DorvanelProbeValue"));
        EXPECT_TRUE(profile_.backup_files().empty());
        close_editor();
    }
}

TEST_F(ValueEditorTest, RowChangesOnlyForTheSelectedServicesOwnStartValue) {
    open_and_select_service();
    editor().set_backup_var(false);
    const std::vector<Answer> answers = {{L"Confirm registry write", L"Yes"},
                                         {L"Registry updated", L"OK"}};

    // Another key's Start value.
    editor().set_path_var(user_key_.path());
    editor().set_value_data_var(L"4");
    EXPECT_TRUE(apply_answering(answers)[1].found);
    EXPECT_EQ(user_key_.dword_value(L"Start"), 4u);
    EXPECT_EQ(start_cell(), L"3 - Manual");

    // Another value of the service's own key.
    editor().set_path_var(SERVICE_PATH);
    editor().set_value_name_var(L"ErrorControl");
    editor().set_value_data_var(L"2");
    EXPECT_TRUE(apply_answering(answers)[1].found);
    EXPECT_EQ(service_.dword_value(L"ErrorControl"), 2u);
    EXPECT_EQ(start_cell(), L"3 - Manual");

    // The service's Start, typed another way.
    const std::wstring typed_path =
        L"hklm/system/currentcontrolset/services/" + std::wstring(L"dorvaneltestsvcd");
    editor().set_path_var(L"  " + typed_path + L"\u00A0");
    editor().set_value_name_var(L" START ");
    editor().set_value_data_var(L"9");
    size_t before = log_line_count();
    auto seen = apply_answering({{L"Critical service warning", L"Yes"},
                                 {L"Confirm registry write", L"Yes"},
                                 {L"Registry updated", L"OK"}});
    // ErrorControl was set to 2 above: both reasons, in one box.
    EXPECT_EQ(seen[0].text,
              L"Windows records this about Dorvanel Test Service D (dorvaneltestsvcd):\n\n\u2022 "
              L"If it fails to start, Windows abandons this startup and, where it can, starts with "
              L"the last configuration that worked; when that configuration is already in use, it "
              L"continues.\n\u2022 9 is not a start type "
              L"Windows knows (those are 0 to 4).\n\nChange its start type anyway?");
    EXPECT_EQ(seen[1].text, confirmation_text(typed_path, L"START", L"9 - Custom"));
    EXPECT_EQ(service_.dword_value(L"Start"), 9u);
    EXPECT_EQ(new_log_entries(before),
              (std::vector<std::wstring>{L"Set " + typed_path + L"\\START: 3 -> 9 (Custom)",
                                         L"Read " + typed_path + L"\\START: 9",
                                         L"dorvaneltestsvcd: Windows reads the Start value 9 "
                                         L"when it restarts (it is no start type the Service "
                                         L"Control Manager takes)."}));
    EXPECT_EQ(editor().current_value_var(), L"9 - Unknown (REG_DWORD)");
    EXPECT_EQ(start_cell(), L"9 - Unknown");
}

TEST_F(ValueEditorTest, NewValueNameIsCreatedWithUnknownOldValue) {
    open_editor();
    editor().set_path_var(SERVICE_PATH);
    editor().set_value_name_var(L"DorvanelNewValue");
    editor().set_value_data_var(L"set 5 please");
    editor().set_backup_var(false);
    size_t before = log_line_count();
    apply_answering({{L"Confirm registry write", L"Yes"}, {L"Registry updated", L"OK"}});
    EXPECT_EQ(service_.dword_value(L"DorvanelNewValue"), 5u);
    EXPECT_EQ(new_log_entries(before),
              (std::vector<std::wstring>{L"Set " + SERVICE_PATH +
                                             L"\\DorvanelNewValue: unknown -> 5 (Custom)",
                                         L"Read " + SERVICE_PATH + L"\\DorvanelNewValue: 5"}));
    EXPECT_EQ(editor().current_value_var(), L"5 (REG_DWORD)");
}

TEST_F(ValueEditorTest, ReadShowsEachKindOfValue) {
    service_.set_dword(L"Start", 9);
    open_editor();
    struct Case {
        std::wstring name;
        std::wstring shown;
        std::wstring logged;
    };
    const std::vector<Case> cases = {
        {L"Start", L"9 - Unknown (REG_DWORD)", L"9"},
        {L"sTaRt", L"9 - Unknown (REG_DWORD)", L"9"},
        {L"ErrorControl", L"1 (REG_DWORD)", L"1"},
        {L"Tool", L"C:\\Tools\\agent.exe (Registry type 1)", L"C:\\Tools\\agent.exe"},
        {L"ImagePath", L"%SystemRoot%\\dorvanel-test.exe (Registry type 2)",
         L"%SystemRoot%\\dorvanel-test.exe"},
    };
    editor().set_path_var(SERVICE_PATH);
    for (const Case& test : cases) {
        editor().set_value_name_var(test.name);
        press(controls().read_button);
        EXPECT_EQ(editor().current_value_var(), test.shown);
        EXPECT_EQ(log_entries_without_time().back(),
                  L"Read " + SERVICE_PATH + L"\\" + test.name + L": " + test.logged);
    }
}

TEST_F(ValueEditorTest, ReadFailuresGoToTheLineAndTheLog) {
    open_editor();
    editor().set_path_var(SERVICE_PATH);
    editor().set_value_name_var(L"NoSuchValue");
    press(controls().read_button);
    const std::wstring prefix = L"Could not read value: ";
    std::wstring shown = editor().current_value_var();
    ASSERT_EQ(shown.rfind(prefix, 0), 0u) << shown;
    std::wstring message = shown.substr(prefix.size());
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(log_entries_without_time().back(), L"Read failed: " + message);
    // After the system's text: which one is missing, and where.
    const std::wstring no_value =
        L" The key " + SERVICE_PATH + L" has no value named \"NoSuchValue\".";
    EXPECT_TRUE(message.size() > no_value.size() &&
                message.substr(message.size() - no_value.size()) == no_value)
        << testing::PrintToString(message);
    editor().set_path_var(SERVICE_PATH + L"\\NoSuchKey");
    editor().set_value_name_var(L"Start");
    press(controls().read_button);
    const std::wstring no_key = L" The key " + SERVICE_PATH + L"\\NoSuchKey does not exist.";
    shown = editor().current_value_var();
    EXPECT_TRUE(shown.size() > no_key.size() + prefix.size() &&
                shown.substr(shown.size() - no_key.size()) == no_key)
        << testing::PrintToString(shown);

    // A message with a line break spans two log lines and the label's two lines.
    int one_line_height = 0;
    {
        RECT box{};
        GetClientRect(controls().current_value_text, &box);
        one_line_height = box.bottom;
    }
    editor().set_path_var(L"SYSTEM\\Services");
    editor().set_value_name_var(L"Start");
    size_t before = log_line_count();
    press(controls().read_button);
    EXPECT_EQ(editor().current_value_var(), prefix + INVALID_PATH_TEXT);
    auto lines = log_lines();
    ASSERT_EQ(lines.size(), before + 2);
    EXPECT_EQ(strip_time(lines[before]),
              L"Read failed: Invalid registry path. Use a path such as:");
    EXPECT_TRUE(has_time_prefix(lines[before]));
    EXPECT_EQ(lines[before + 1],
              L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Spooler");
    // The line is two lines high already, so the message fits without moving anything.
    RECT box{};
    GetClientRect(controls().current_value_text, &box);
    EXPECT_EQ(box.bottom, one_line_height);
    EXPECT_EQ(window_text(controls().current_value_text),
              L"Could not read value: " +
                  INVALID_PATH_TEXT.substr(0, INVALID_PATH_TEXT.find(L'\n')) + L"\r\n" +
                  INVALID_PATH_TEXT.substr(INVALID_PATH_TEXT.find(L'\n') + 1));

    // Nothing to read: a hint, and no log entry.
    editor().set_value_name_var(L"   ");
    before = log_line_count();
    press(controls().read_button);
    EXPECT_EQ(editor().current_value_var(), L"No registry path or value name entered");
    EXPECT_EQ(log_line_count(), before);
}
