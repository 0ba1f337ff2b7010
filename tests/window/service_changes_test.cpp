// Changing services with the window: the critical-service warning before the
// confirmation, a real service disabled and stopped through the window, and
// several services set at once.
#include "support/editor_fixture.h"

#include "core/change_texts.h"
#include "dialogs/backups_folder.h"
#include "system/backup_export.h"
#include "system/child_process.h"
#include "system/service_control.h"
#include "system/service_snapshot.h"
#include "support/dialog_driver.h"
#include "support/registered_service.h"
#include "support/registry_fixture.h"
#include "ui/ui_support.h"
#include "window/batch_progress_panel.h"
#include "window/commands.h"
#include "window/control_ids.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <future>
#include <thread>
#include <memory>
#include <mutex>
#include <optional>

namespace {

const std::wstring SERVICES_KEY = L"SYSTEM\\CurrentControlSet\\Services\\";
const std::wstring WARNING_TITLE = L"Critical service warning";

std::wstring service_path(const std::wstring& name) {
    return L"HKEY_LOCAL_MACHINE\\" + SERVICES_KEY + name;
}

std::wstring confirmation_text(const std::wstring& path, const std::wstring& value_and_label) {
    return L"This will set:\n\n" + path + L"\\Start\n\nto DWORD value: " + value_and_label +
           L"\n\nContinue?";
}

// Caption of the default button of the first box titled `title`, read while it is shown.
std::future<std::wstring> default_button_of(const std::wstring& title) {
    return std::async(std::launch::async, [title]() -> std::wstring {
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (HWND box = find_process_window(title)) {
                std::this_thread::sleep_for(30ms);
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

// What a question with a check box showed, read while it was shown.
struct SeenCheckedQuestion {
    bool found = false;
    std::vector<std::wstring> texts; // its static texts
    std::wstring check;              // the check box's caption
    std::wstring default_button;
};

bool is_check_box(HWND child) {
    const LONG type = GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_AUTOCHECKBOX || type == BS_CHECKBOX;
}

// Waits on its own thread for the question titled `title`, ticks its check
// box when `tick`, and presses Yes, as a person would.
std::future<SeenCheckedQuestion> answer_checked_question(const std::wstring& title, bool tick) {
    return std::async(std::launch::async, [title, tick] {
        SeenCheckedQuestion seen;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        HWND box = nullptr;
        while (!box && std::chrono::steady_clock::now() < deadline) {
            box = find_process_window(title);
            if (!box)
                std::this_thread::sleep_for(10ms);
        }
        if (!box)
            return seen;
        HWND check = nullptr;
        HWND yes = nullptr;
        // The task dialog makes its controls as it shows: wait for both.
        while ((!check || !yes) && std::chrono::steady_clock::now() < deadline) {
            for (HWND child = GetWindow(box, GW_CHILD); child;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                if (is_check_box(child))
                    check = child;
            }
            yes = find_child_button(box, L"Yes");
            std::this_thread::sleep_for(10ms);
        }
        if (!check || !yes)
            return seen;
        seen.found = true;
        seen.texts = static_texts(box);
        seen.check = window_text(check);
        for (const wchar_t* caption : {L"Yes", L"No"})
            if (HWND button = find_child_button(box, caption);
                button && (GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                seen.default_button = caption;
        DWORD_PTR ignored = 0;
        if (tick)
            SendMessageTimeoutW(check, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
        PostMessageW(yes, BM_CLICK, 0, 0);
        return seen;
    });
}

} // namespace

class ServiceChangesTest : public EditorTest {
  protected:
    TestKey& service(const std::wstring& name, DWORD start, DWORD error_control = 1) {
        keys_.push_back(std::make_unique<TestKey>(HKEY_LOCAL_MACHINE, SERVICES_KEY + name));
        keys_.back()->set_dword(L"Start", start);
        keys_.back()->set_dword(L"ErrorControl", error_control);
        keys_.back()->set_text(L"DisplayName", name + L" display");
        return *keys_.back();
    }
    DWORD start_of(const std::wstring& name) {
        DWORD value = 0;
        DWORD size = sizeof(value);
        RegGetValueW(HKEY_LOCAL_MACHINE, (SERVICES_KEY + name).c_str(), L"Start",
                     RRF_RT_REG_DWORD | RRF_SUBKEY_WOW6464KEY, nullptr, &value, &size);
        return value;
    }
    void select_service(const std::wstring& name) {
        search_and_wait(name);
        std::optional<int> row = row_of_key(name);
        ASSERT_TRUE(row.has_value());
        size_t before = log_line_count();
        click_row(*row);
        ASSERT_TRUE(pump_messages_until([&] { return log_line_count() > before; }, 10s));
    }
    // Selects exactly the rows of these keys (as Ctrl+click does).
    void select_rows(const std::vector<std::wstring>& names) {
        HWND list = controls().tree;
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
        for (const std::wstring& name : names) {
            std::optional<int> row = row_of_key(name);
            ASSERT_TRUE(row.has_value());
            ListView_SetItemState(list, *row, LVIS_SELECTED, LVIS_SELECTED);
        }
        pump_messages_for(50ms);
    }
    std::vector<std::wstring> new_log_entries(size_t before) {
        auto entries = log_entries_without_time();
        return std::vector<std::wstring>(entries.begin() + static_cast<std::ptrdiff_t>(before),
                                         entries.end());
    }
    std::wstring start_cell(const std::wstring& name) {
        return table_rows()[static_cast<size_t>(*row_of_key(name))][2];
    }

    std::vector<std::unique_ptr<TestKey>> keys_;
    TemporaryProfile profile_{UntouchedStartTypes::already_saved};
};

TEST_F(ServiceChangesTest, WarningComesBeforeTheConfirmationAndNoStopsSilently) {
    service(L"DorvanelGuardWin", 3, 3);
    service(L"DorvanelGuardWinUser", 3).set_multi_text(L"DependOnService", {L"DorvanelGuardWin"});
    open_editor();
    select_service(L"DorvanelGuardWin");
    const std::wstring expected_warning =
        L"Windows records this about DorvanelGuardWin display (DorvanelGuardWin):\n\n"
        L"\u2022 If it fails to start, Windows abandons this startup and, where it can, starts "
        L"with the last configuration that worked.\n"
        L"\u2022 Other services depend on it: DorvanelGuardWinUser.\n\n"
        L"Change its start type anyway?";

    size_t before = log_line_count();
    std::future<std::wstring> warning_default = default_button_of(WARNING_TITLE);
    auto seen = apply_answering({{WARNING_TITLE, L"No"}});
    ASSERT_TRUE(seen[0].found);
    EXPECT_EQ(seen[0].text, expected_warning);
    EXPECT_EQ(warning_default.get(), L"No");
    EXPECT_EQ(log_line_count(), before);
    EXPECT_EQ(start_of(L"DorvanelGuardWin"), 3u);
    EXPECT_TRUE(profile_.backup_files().empty());

    seen = apply_answering({{WARNING_TITLE, L"Yes"},
                            {L"Confirm registry write", L"Yes"},
                            {L"Registry updated", L"OK"}});
    ASSERT_TRUE(seen[2].found);
    EXPECT_EQ(seen[1].text, confirmation_text(service_path(L"DorvanelGuardWin"), L"4 - Disabled"));
    EXPECT_EQ(start_of(L"DorvanelGuardWin"), 4u);
    EXPECT_EQ(start_cell(L"DorvanelGuardWin"), L"4 - Disabled");

    // Unchanged value: nothing to warn about, the plain sequence.
    seen = apply_answering({{L"Confirm registry write", L"Yes"}, {L"Registry updated", L"OK"}});
    EXPECT_TRUE(seen[0].found);
    EXPECT_TRUE(seen[1].found);
}

// Dependents alone are no critical matter: the title says what the warning is
// about, and a dependency through the group is named as such.
TEST_F(ServiceChangesTest, DependentsAloneAreNotCalledCritical) {
    service(L"DorvanelGuardLib", 3).set_text(L"Group", L"DorvanelGuardLibGroup");
    service(L"DorvanelGuardLibUser", 3)
        .set_multi_text(L"DependOnGroup", {L"DorvanelGuardLibGroup"});
    open_editor();
    select_service(L"DorvanelGuardLib");
    auto seen = apply_answering({{L"Service dependents warning", L"No"}});
    ASSERT_TRUE(seen[0].found);
    EXPECT_EQ(seen[0].text,
              L"Windows records this about DorvanelGuardLib display (DorvanelGuardLib):\n\n"
              L"\u2022 Other services depend on it through its group \"DorvanelGuardLibGroup\": "
              L"DorvanelGuardLibUser.\n\nChange its start type anyway?");
    EXPECT_EQ(start_of(L"DorvanelGuardLib"), 3u);
}

TEST_F(ServiceChangesTest, RunningServiceIsDisabledThenStoppedThroughTheWindow) {
    const std::wstring name = L"DorvanelTestSvcRun";
    RegisteredService registered(name);
    ASSERT_TRUE(registered.start());
    open_editor();
    select_service(name);
    // The hover tip's lines: the state, and a delayed automatic start.
    std::optional<int> row = row_of_key(name);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(editor().row_status_tip(static_cast<size_t>(*row)),
              std::vector<std::wstring>{L"State: Running"});
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, (SERVICES_KEY + name).c_str(), L"DelayedAutostart",
                    REG_DWORD, "\1\0\0\0", 4);
    DWORD automatic = 2;
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, (SERVICES_KEY + name).c_str(), L"Start", REG_DWORD,
                    &automatic, sizeof(automatic));
    // Written straight into the registry: the manager keeps Manual until a restart.
    EXPECT_EQ(editor().row_status_tip(static_cast<size_t>(*row)),
              (std::vector<std::wstring>{
                  L"State: Running", L"Start type: Automatic (Delayed Start)",
                  L"In effect: Manual until Windows restarts (the registry holds Automatic)"}));
    // The row follows that write (it was made elsewhere) before the apply.
    ASSERT_TRUE(pump_messages_until(
        [&] {
            const auto entries = log_entries_without_time();
            return !entries.empty() &&
                   entries.back().find(L"changed elsewhere") != std::wstring::npos;
        },
        30s));

    size_t before = log_line_count();
    std::future<std::wstring> stop_default = default_button_of(L"Stop service");
    auto seen = apply_answering({{L"Confirm registry write", L"Yes"},
                                 {L"Registry updated", L"OK"},
                                 {L"Stop service", L"Yes"},
                                 {L"Service stopped", L"OK"}});
    for (size_t index = 0; index < seen.size(); ++index)
        ASSERT_TRUE(seen[index].found) << index;
    EXPECT_EQ(stop_default.get(), L"No");
    EXPECT_EQ(seen[2].text, name + L" is running. Disabled applies from its next start.\n\nStop " +
                                name + L" now?");
    EXPECT_EQ(seen[3].text, name + L" stopped.");
    EXPECT_EQ(registered.state(), static_cast<DWORD>(SERVICE_STOPPED));
    EXPECT_EQ(start_of(name), 4u);
    auto entries = new_log_entries(before);
    ASSERT_GE(entries.size(), 6u);
    EXPECT_EQ(entries[1], L"Set " + service_path(name) + L"\\Start: 2 -> 4 (Disabled)");
    EXPECT_EQ(entries[2], L"Read " + service_path(name) + L"\\Start: 4");
    EXPECT_EQ(entries[3],
              name + L" keeps running until it is stopped; Windows will not start it again.");
    EXPECT_EQ(entries[4], L"Stopping " + name + L"...");
    EXPECT_EQ(entries.back(), name + L" stopped.");
    EXPECT_EQ(editor().row_status_tip(static_cast<size_t>(*row)),
              std::vector<std::wstring>{L"State: Stopped"});
}

// Disabled from the table's menu, a running service is asked about once:
// the confirmation's check box stops it (not ticked, it keeps running), and
// one summary ends the change. No "Stop service" question follows.
TEST_F(ServiceChangesTest, RunningServiceDisabledFromTheTableIsStoppedOnlyWhenTicked) {
    const std::wstring name = L"DorvanelTestSvcTick";
    for (const bool tick : {true, false}) {
        SCOPED_TRACE(tick ? "ticked" : "not ticked");
        RegisteredService registered(name);
        ASSERT_TRUE(registered.start());
        open_editor();
        select_service(name);
        std::future<SeenCheckedQuestion> question =
            answer_checked_question(L"Confirm registry write", tick);
        DialogAnswerer stop_question(L"Stop service", L"No", 5s);
        auto seen = run_answering([&] { menu_command(IDM_TABLE_SET_DISABLED); },
                                  {{L"Registry updated", L"OK"}});
        const SeenCheckedQuestion asked = question.get();
        ASSERT_TRUE(asked.found);
        EXPECT_EQ(asked.check, L"Stop " + name + L" now (it is running)");
        EXPECT_EQ(asked.default_button, L"No");
        ASSERT_TRUE(seen[0].found);
        EXPECT_FALSE(stop_question.result().found) << "a second question about the stop";
        EXPECT_EQ(start_of(name), 4u);
        if (tick) {
            EXPECT_EQ(seen[0].text,
                      std::wstring(REGISTRY_UPDATED_TEXT) + L"\n\n" + name + L" stopped.");
            EXPECT_EQ(registered.state(), static_cast<DWORD>(SERVICE_STOPPED));
        } else {
            EXPECT_EQ(seen[0].text, std::wstring(REGISTRY_UPDATED_TEXT));
            EXPECT_EQ(registered.state(), static_cast<DWORD>(SERVICE_RUNNING));
        }
        close_editor();
    }
}

// A service the Service Control Manager knows is set through it: disabled
// from the window it cannot be started at once, and Undo gives Manual back.
// The delayed flag, which Wine's manager does not take, and a key the manager
// does not know are written to the registry, and the log names the restart.
TEST_F(ServiceChangesTest, ChangesOfAKnownServiceActAtOnceAndTheRestIsNamed) {
    const std::wstring name = L"DorvanelEffectSvc";
    RegisteredService registered(name);
    open_editor();
    select_service(name);
    auto logged = [&](size_t before, const std::wstring& line) {
        auto entries = new_log_entries(before);
        return std::find(entries.begin(), entries.end(), line) != entries.end();
    };
    size_t before = log_line_count();
    auto seen =
        apply_answering({{L"Confirm registry write", L"Yes"}, {L"Registry updated", L"OK"}});
    ASSERT_TRUE(seen[1].found);
    EXPECT_EQ(start_of(name), 4u);
    EXPECT_EQ(registered.start_type_in_manager(), static_cast<DWORD>(SERVICE_DISABLED));
    EXPECT_EQ(registered.start_error(), static_cast<DWORD>(ERROR_SERVICE_DISABLED));
    EXPECT_TRUE(logged(before, L"Windows will not start " + name + L" any more."))
        << testing::PrintToString(new_log_entries(before));

    seen = run_answering([&] { menu_command(IDM_BACKUPS_UNDO); }, {{L"Confirm undo", L"Yes"}});
    ASSERT_TRUE(seen[0].found);
    EXPECT_EQ(start_of(name), 3u);
    EXPECT_EQ(registered.start_type_in_manager(), static_cast<DWORD>(SERVICE_DEMAND_START));

    before = log_line_count();
    seen = run_answering([&] { menu_command(IDM_TABLE_SET_DELAYED_AUTOMATIC); },
                         {{L"Confirm registry write", L"Yes"}, {L"Start types changed", L"OK"}});
    ASSERT_TRUE(seen[1].found);
    EXPECT_EQ(registered.start_type_in_manager(), static_cast<DWORD>(SERVICE_AUTO_START));
    EXPECT_TRUE(logged(before, name + L": Automatic (Delayed Start) takes effect when Windows "
                                      L"restarts (the Service Control Manager does not take the "
                                      L"delayed start here)."))
        << testing::PrintToString(new_log_entries(before));

    const std::wstring unknown = L"DorvanelEffectKeyOnly";
    service(unknown, 3);
    select_service(unknown);
    before = log_line_count();
    seen = apply_answering({{L"Confirm registry write", L"Yes"}, {L"Registry updated", L"OK"}});
    ASSERT_TRUE(seen[1].found);
    EXPECT_EQ(start_of(unknown), 4u);
    EXPECT_TRUE(logged(before, unknown + L": Disabled takes effect when Windows restarts (the "
                                         L"Service Control Manager does not know this service "
                                         L"yet)."))
        << testing::PrintToString(new_log_entries(before));
}

TEST_F(ServiceChangesTest, SeveralServicesAreWarnedConfirmedBackedUpWrittenAndSummed) {
    const std::vector<std::wstring> names = {L"DorvanelBatchA", L"DorvanelBatchB",
                                             L"DorvanelBatchC"};
    service(names[0], 3);
    service(names[1], 2, 3);
    service(names[2], 4);
    open_editor();
    search_and_wait(L"DorvanelBatch");
    select_rows(names);
    size_t before = log_line_count();
    auto seen =
        run_answering([&] { editor().set_start_type_of_rows(WholeNumber::from_unsigned(4)); },
                      {{WARNING_TITLE, L"Yes"},
                       {L"Confirm registry write", L"Yes"},
                       {L"Start types changed", L"OK"}});
    for (size_t index = 0; index < seen.size(); ++index)
        ASSERT_TRUE(seen[index].found) << index;
    // C is Disabled already: no warning for it, B's reasons only.
    EXPECT_EQ(seen[0].text, L"Windows records this about these services:\n\n"
                            L"DorvanelBatchB display (DorvanelBatchB):\n"
                            L"\u2022 If it fails to start, Windows abandons this startup and, "
                            L"where it can, starts with the last configuration that worked.\n"
                            L"\nChange their start types anyway?");
    // C is Disabled already: named once, neither backed up, written nor counted.
    EXPECT_EQ(seen[1].text, L"This will set the Start value of 2 services:\n\n"
                            L"DorvanelBatchA: 3 - Manual -> 4 - Disabled\n"
                            L"DorvanelBatchB: 2 - Automatic -> 4 - Disabled\n\n"
                            L"1 service already Disabled is left alone.\n\nContinue?");
    EXPECT_EQ(seen[2].text, L"2 of 2 changed.");
    auto backups = profile_.backup_files();
    ASSERT_EQ(backups.size(), 2u);
    auto entries = new_log_entries(before);
    ASSERT_EQ(entries.size(), 7u) << testing::PrintToString(entries);
    EXPECT_EQ(entries[0], L"DorvanelBatchC is already Disabled.");
    for (size_t index = 0; index < 2; ++index) {
        // Keys the manager does not know: each one's restart is named.
        EXPECT_EQ(entries[5 + index],
                  names[index] + L": Disabled takes effect when Windows restarts (the Service "
                                 L"Control Manager does not know this service yet).");
        EXPECT_EQ(entries[1 + index].rfind(L"Backup exported: ", 0), 0u);
    }
    for (const std::wstring& name : names) {
        EXPECT_EQ(start_of(name), 4u);
        EXPECT_EQ(start_cell(name), L"4 - Disabled");
    }
    EXPECT_EQ(entries[3], L"Set " + service_path(names[0]) + L"\\Start: 3 -> 4 (Disabled)");
    EXPECT_EQ(entries[4], L"Set " + service_path(names[1]) + L"\\Start: 2 -> 4 (Disabled)");
}

// Wine's Service Control Manager drops a Description written straight into
// the key of a service it knows when it takes a start type; the window puts
// it back and says so in the log and the box.
TEST_F(ServiceChangesTest, ADescriptionTheManagerDropsIsPutBackAndNamed) {
    const std::wstring name = L"DorvanelDescribedSvc";
    RegisteredService registered(name);
    const std::wstring description = L"Written straight into the key";
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, (SERVICES_KEY + name).c_str(), L"Description",
                              REG_SZ, description.c_str(),
                              static_cast<DWORD>((description.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    open_editor();
    select_service(name);
    const size_t before = log_line_count();
    auto seen = run_answering([&] { menu_command(IDM_TABLE_SET_DISABLED); },
                              {{L"Confirm registry write", L"Yes"}, {L"Registry updated", L"OK"}});
    ASSERT_TRUE(seen[1].found);
    const std::wstring line =
        name + L": Windows' Service Control Manager removed Description; it was put back.";
    EXPECT_NE(seen[1].text.find(line), std::wstring::npos) << seen[1].text;
    auto entries = new_log_entries(before);
    EXPECT_NE(std::find(entries.begin(), entries.end(), line), entries.end())
        << testing::PrintToString(entries);
    EXPECT_EQ(registered.start_type_in_manager(), static_cast<DWORD>(SERVICE_DISABLED));
    wchar_t held[128] = {};
    DWORD size = sizeof(held);
    ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, (SERVICES_KEY + name).c_str(), L"Description",
                           RRF_RT_REG_SZ, nullptr, held, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(held), description);
}

TEST_F(ServiceChangesTest, OneFailedBackupInABatchMeansNothingIsWritten) {
    const std::vector<std::wstring> names = {L"DorvanelBatchD", L"DorvanelBatchE",
                                             L"DorvanelBatchF"};
    for (const std::wstring& name : names)
        service(name, 3);
    open_editor();
    search_and_wait(L"DorvanelBatch");
    select_rows(names);
    // The middle key goes away after it was listed: its backup cannot be made.
    keys_[1].reset();
    size_t before = log_line_count();
    auto seen =
        run_answering([&] { editor().set_start_type_of_rows(WholeNumber::from_unsigned(4)); },
                      {{L"Confirm registry write", L"Yes"}, {L"Write failed", L"OK"}});
    ASSERT_TRUE(seen[0].found);
    ASSERT_TRUE(seen[1].found);
    EXPECT_EQ(seen[1].text.rfind(L"Backup of DorvanelBatchE failed: ", 0), 0u) << seen[1].text;
    EXPECT_EQ(start_of(names[0]), 3u);
    EXPECT_EQ(start_of(names[2]), 3u);
    EXPECT_FALSE(registry_key_exists(HKEY_LOCAL_MACHINE, SERVICES_KEY + names[1]));
    auto entries = new_log_entries(before);
    for (const std::wstring& entry : entries)
        EXPECT_EQ(entry.rfind(L"Set ", 0), std::wstring::npos) << testing::PrintToString(entry);
    EXPECT_EQ(start_cell(names[0]), L"3 - Manual");
    EXPECT_TRUE(profile_.backup_files().empty())
        << "the backups of a batch that wrote nothing stay: "
        << testing::PrintToString(profile_.backup_files());
}

// Another program sets a value while the confirmation is open: the window asks
// again, naming it, and No leaves that service as the other program left it.
TEST_F(ServiceChangesTest, AValueChangedAfterTheConfirmationIsAskedAboutAgain) {
    const std::vector<std::wstring> names = {L"DorvanelBatchG", L"DorvanelBatchH"};
    for (const std::wstring& name : names)
        service(name, 3);
    open_editor();
    search_and_wait(L"DorvanelBatch");
    select_rows(names);
    // Plays the other program, then the person who says Yes to what was shown.
    std::thread other_program([&] {
        HWND box = nullptr;
        for (int attempt = 0; attempt < 500 && !box; ++attempt) {
            box = FindWindowW(L"#32770", L"Confirm registry write");
            if (!box)
                Sleep(20);
        }
        if (!box)
            return;
        keys_[1]->set_dword(L"Start", 2);
        if (HWND yes = FindWindowExW(box, nullptr, L"Button", L"&Yes"))
            PostMessageW(yes, BM_CLICK, 0, 0);
    });
    auto seen =
        run_answering([&] { editor().set_start_type_of_rows(WholeNumber::from_unsigned(4)); },
                      {{L"Changed since you confirmed", L"No"}, {L"Start types changed", L"OK"}});
    other_program.join();
    ASSERT_TRUE(seen[0].found);
    EXPECT_EQ(seen[0].icon, L"warning");
    EXPECT_EQ(seen[0].text, L"This value changed after you confirmed:\n\n" +
                                service_path(names[1]) +
                                L"\\Start: 3 (Manual) when you confirmed, now 2 (Automatic)\n\n"
                                L"Write it as confirmed all the same? No leaves it as it is now.");
    ASSERT_TRUE(seen[1].found);
    EXPECT_EQ(seen[1].text, L"1 of 2 changed; failed: " + names[1] +
                                L" (changed since the confirmation; left as it is)");
    EXPECT_EQ(start_of(names[0]), 4u);
    EXPECT_EQ(start_of(names[1]), 2u);
}

// A service key whose name holds a carriage return cannot be carried by a .reg
// backup: with several rows selected the target warning names it and the
// write is refused before any backup, as a single Apply refuses it.
TEST_F(ServiceChangesTest, CarriageReturnKeyInABatchIsWarnedAndRefusedBeforeAnyBackup) {
    const std::vector<std::wstring> names = {L"DorvanelCrPlain", L"DorvanelCr\rHidden"};
    for (const std::wstring& name : names)
        service(name, 3);
    open_editor();
    search_and_wait(L"DorvanelCr");
    select_rows(names);
    auto seen =
        run_answering([&] { editor().set_start_type_of_rows(WholeNumber::from_unsigned(4)); },
                      {{L"Check the write target", L"Yes"},
                       {L"Confirm registry write", L"Yes"},
                       {L"Write failed", L"OK"}});
    for (size_t index = 0; index < seen.size(); ++index)
        ASSERT_TRUE(seen[index].found) << index;
    EXPECT_NE(seen[0].text.find(L"DorvanelCr<U+000D>Hidden"), std::wstring::npos) << seen[0].text;
    EXPECT_NE(seen[2].text.find(L"holds a line break"), std::wstring::npos) << seen[2].text;
    EXPECT_TRUE(profile_.backup_files().empty());
    EXPECT_EQ(start_of(names[0]), 3u);
    EXPECT_EQ(start_of(names[1]), 3u);
}

// Undo takes back the whole batch; rows of services that are not the selected
// one are refreshed, and the log gains no read of the selected service.
TEST_F(ServiceChangesTest, UndoOfABatchPutsBackEveryServiceAndRefreshesTheirRows) {
    const std::vector<std::wstring> names = {L"DorvanelUndoA", L"DorvanelUndoB", L"DorvanelUndoC"};
    service(names[0], 3);
    service(names[1], 2);
    service(names[2], 3);
    open_editor();
    search_and_wait(L"DorvanelUndo");
    select_rows({names[0], names[1]});
    auto seen =
        run_answering([&] { editor().set_start_type_of_rows(WholeNumber::from_unsigned(4)); },
                      {{L"Confirm registry write", L"Yes"}, {L"Start types changed", L"OK"}});
    ASSERT_TRUE(seen[1].found);
    ASSERT_EQ(start_cell(names[1]), L"4 - Disabled");
    // Another service is selected now; the undo is about the batch.
    size_t before = log_line_count();
    click_row(*row_of_key(names[2]));
    ASSERT_TRUE(pump_messages_until([&] { return log_line_count() > before; }, 10s));
    ASSERT_EQ(table_rows().size(), 3u);
    before = log_line_count();
    seen = run_answering([&] { menu_command(IDM_BACKUPS_UNDO); }, {{L"Confirm undo", L"Yes"}});
    ASSERT_TRUE(seen[0].found);
    EXPECT_EQ(seen[0].text.rfind(L"This will put back 2 values:", 0), 0u) << seen[0].text;
    EXPECT_EQ(start_of(names[0]), 3u);
    EXPECT_EQ(start_of(names[1]), 2u);
    EXPECT_EQ(start_cell(names[0]), L"3 - Manual");
    EXPECT_EQ(start_cell(names[1]), L"2 - Automatic");
    auto entries = new_log_entries(before);
    // 2 backups, 2 undone, and for each the restart it waits for (bare keys).
    EXPECT_EQ(entries.size(), 6u) << testing::PrintToString(entries);
    EXPECT_EQ(entries.back(), names[1] + L": Automatic takes effect when Windows restarts (the "
                                         L"Service Control Manager does not know this service "
                                         L"yet).");
    for (const std::wstring& entry : entries)
        EXPECT_NE(entry.rfind(L"Read ", 0), 0u) << testing::PrintToString(entry);
    EXPECT_FALSE(editor().can_undo());
}

// Closing the window while a stop is awaited leaves the wait (the service goes
// on stopping) and closes; the stop's outcome box never appears to be destroyed.
TEST_F(ServiceChangesTest, ClosingDuringAStopWaitEndsTheWaitAndCloses) {
    const std::wstring name = L"DorvanelSlowStopSvc";
    RegisteredService registered(name);
    ASSERT_TRUE(registered.start());
    open_editor();
    select_service(name);
    HWND window = editor().window();
    std::chrono::steady_clock::time_point closed_at;
    std::thread closer([&] {
        if (!DialogAnswerer(L"Stop service", L"Yes", 20s).result().found)
            return;
        std::this_thread::sleep_for(1s); // the wait is under way
        closed_at = std::chrono::steady_clock::now();
        PostMessageW(window, WM_CLOSE, 0, 0);
    });
    DialogAnswerer stopped(L"Service stopped", L"OK", 12s);
    DialogAnswerer not_stopped(L"Service not stopped", L"OK", 12s);
    auto seen =
        apply_answering({{L"Confirm registry write", L"Yes"}, {L"Registry updated", L"OK"}});
    closer.join();
    ASSERT_TRUE(seen[1].found);
    ASSERT_NE(closed_at, std::chrono::steady_clock::time_point{});
    ASSERT_TRUE(pump_messages_until([&] { return !IsWindow(window); }, 10s));
    EXPECT_LT(std::chrono::steady_clock::now() - closed_at, 4s) << "the close waited for the stop";
    EXPECT_FALSE(stopped.result().found);
    EXPECT_FALSE(not_stopped.result().found);
    EXPECT_EQ(start_of(name), 4u);
}

// Start, Stop and Restart of the table's menu on a real service: the log's
// progress lines, the Status cell afterwards, and the dependents question
// (default No) before a stop.
TEST_F(ServiceChangesTest, StartStopAndRestartThroughTheTableMenu) {
    const std::wstring name = L"DorvanelTestSvcCmd";
    const std::wstring dependents_title = L"Service dependents warning";
    RegisteredService registered(name);
    service(name + L"User", 3).set_multi_text(L"DependOnService", {name});
    open_editor();
    select_service(name);
    auto status_cell = [&] {
        std::optional<int> row = row_of_key(name);
        return row ? column_texts(4)[static_cast<size_t>(*row)] : L"(no row)";
    };
    ASSERT_EQ(status_cell(), L"Stopped");

    size_t before = log_line_count();
    menu_command(IDM_TABLE_START_SERVICES);
    EXPECT_EQ(registered.state(), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_EQ(status_cell(), L"Running");
    EXPECT_EQ(new_log_entries(before),
              (std::vector<std::wstring>{L"Starting " + name + L"...", name + L" started."}));

    std::future<std::wstring> question_default = default_button_of(dependents_title);
    before = log_line_count();
    auto seen =
        run_answering([&] { menu_command(IDM_TABLE_STOP_SERVICES); }, {{dependents_title, L"No"}});
    ASSERT_TRUE(seen[0].found);
    EXPECT_EQ(question_default.get(), L"No");
    EXPECT_EQ(seen[0].text, L"Windows records this about " + name + L" display (" + name +
                                L"):\n\n\u2022 Other services depend on it: " + name +
                                L"User.\n\nStop it anyway?");
    EXPECT_EQ(registered.state(), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_EQ(log_line_count(), before);

    seen = run_answering([&] { menu_command(IDM_TABLE_RESTART_SERVICES); },
                         {{dependents_title, L"Yes"}});
    ASSERT_TRUE(seen[0].found);
    EXPECT_EQ(new_log_entries(before),
              (std::vector<std::wstring>{L"Stopping " + name + L"...", name + L" stopped.",
                                         L"Starting " + name + L"...", name + L" started."}));
    EXPECT_EQ(registered.state(), static_cast<DWORD>(SERVICE_RUNNING));

    seen =
        run_answering([&] { menu_command(IDM_TABLE_STOP_SERVICES); }, {{dependents_title, L"Yes"}});
    ASSERT_TRUE(seen[0].found);
    EXPECT_EQ(registered.state(), static_cast<DWORD>(SERVICE_STOPPED));
    EXPECT_EQ(status_cell(), L"Stopped");
}

// Automatic (Delayed Start) writes Start and DelayedAutostart in one change
// of the key, backed up and undone together; Automatic ends the delay; the
// submenu's tick follows the values.
TEST_F(ServiceChangesTest, DelayedStartIsWrittenBackedUpUndoneAndTicked) {
    const std::wstring name = L"DorvanelDelayedStart";
    service(name, 3).set_dword(L"DelayedAutostart", 0);
    auto value_of = [&](const wchar_t* value_name) {
        DWORD value = 99;
        DWORD size = sizeof(value);
        RegGetValueW(HKEY_LOCAL_MACHINE, (SERVICES_KEY + name).c_str(), value_name,
                     RRF_RT_REG_DWORD | RRF_SUBKEY_WOW6464KEY, nullptr, &value, &size);
        return value;
    };
    auto ticked = [&] {
        HMENU menu = CreatePopupMenu();
        const std::array<UINT, 4> ids = {IDM_TABLE_SET_DISABLED, IDM_TABLE_SET_MANUAL,
                                         IDM_TABLE_SET_AUTOMATIC, IDM_TABLE_SET_DELAYED_AUTOMATIC};
        for (UINT id : ids)
            AppendMenuW(menu, MF_STRING, id, L"item");
        update_menu_items(menu, editor());
        std::vector<UINT> found;
        for (UINT id : ids)
            if (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED)
                found.push_back(id);
        DestroyMenu(menu);
        return found;
    };
    const std::vector<Answer> set_answers = {{L"Confirm registry write", L"Yes"},
                                             {L"Start types changed", L"OK"}};
    open_editor();
    select_service(name);
    EXPECT_EQ(ticked(), std::vector<UINT>{IDM_TABLE_SET_MANUAL});

    auto seen = run_answering([&] { menu_command(IDM_TABLE_SET_DELAYED_AUTOMATIC); }, set_answers);
    ASSERT_TRUE(seen[1].found);
    EXPECT_EQ(seen[0].text, L"This will set:\n\n" + service_path(name) + L"\\Start\n\n" + name +
                                L": 3 - Manual -> 2 - Automatic\n\nIt also sets "
                                L"DelayedAutostart to 1 (Automatic (Delayed Start)).\n\nContinue?");
    EXPECT_EQ(value_of(L"Start"), 2u);
    EXPECT_EQ(value_of(L"DelayedAutostart"), 1u);
    EXPECT_EQ(start_cell(name), L"2 - Automatic");
    EXPECT_EQ(ticked(), std::vector<UINT>{IDM_TABLE_SET_DELAYED_AUTOMATIC});
    std::vector<std::wstring> backups = profile_.backup_files();
    ASSERT_EQ(backups.size(), 1u);
    const std::wstring backup = read_utf16_file(backups[0]);
    EXPECT_NE(backup.find(L"\"Start\"=dword:00000003"), std::wstring::npos) << backup;
    EXPECT_NE(backup.find(L"\"DelayedAutostart\"=dword:00000000"), std::wstring::npos) << backup;

    seen = run_answering([&] { menu_command(IDM_BACKUPS_UNDO); }, {{L"Confirm undo", L"Yes"}});
    ASSERT_TRUE(seen[0].found);
    EXPECT_EQ(value_of(L"Start"), 3u);
    EXPECT_EQ(value_of(L"DelayedAutostart"), 0u);
    EXPECT_EQ(ticked(), std::vector<UINT>{IDM_TABLE_SET_MANUAL});

    seen = run_answering([&] { menu_command(IDM_TABLE_SET_DELAYED_AUTOMATIC); }, set_answers);
    ASSERT_TRUE(seen[1].found);
    seen = run_answering([&] { menu_command(IDM_TABLE_SET_AUTOMATIC); }, set_answers);
    ASSERT_TRUE(seen[1].found);
    EXPECT_EQ(value_of(L"Start"), 2u);
    EXPECT_EQ(value_of(L"DelayedAutostart"), 0u);
    EXPECT_EQ(ticked(), std::vector<UINT>{IDM_TABLE_SET_AUTOMATIC});
}

// Automatic for several rows ends each delay that is set and creates no
// DelayedAutostart where there is none: a missing value already means "not
// delayed".
TEST_F(ServiceChangesTest, AutomaticClearsOnlyTheDelaysThatAreSet) {
    const std::vector<std::wstring> names = {L"DorvanelEndDelayA", L"DorvanelEndDelayB",
                                             L"DorvanelEndDelayC"};
    service(names[0], 3).set_dword(L"DelayedAutostart", 1);
    service(names[1], 3);
    service(names[2], 3).set_dword(L"DelayedAutostart", 0);
    auto delayed_of = [&](const std::wstring& name) -> std::optional<DWORD> {
        DWORD value = 99;
        DWORD size = sizeof(value);
        if (RegGetValueW(HKEY_LOCAL_MACHINE, (SERVICES_KEY + name).c_str(), L"DelayedAutostart",
                         RRF_RT_REG_DWORD | RRF_SUBKEY_WOW6464KEY, nullptr, &value,
                         &size) != ERROR_SUCCESS)
            return std::nullopt;
        return value;
    };
    open_editor();
    search_and_wait(L"DorvanelEndDelay");
    select_rows(names);
    auto seen =
        run_answering([&] { menu_command(IDM_TABLE_SET_AUTOMATIC); },
                      {{L"Confirm registry write", L"Yes"}, {L"Start types changed", L"OK"}});
    ASSERT_TRUE(seen[0].found);
    ASSERT_TRUE(seen[1].found);
    EXPECT_EQ(seen[1].text, L"3 of 3 changed.");
    for (const std::wstring& name : names)
        EXPECT_EQ(start_of(name), 2u) << testing::PrintToString(name);
    EXPECT_EQ(delayed_of(names[0]), std::optional<DWORD>(0));
    EXPECT_EQ(delayed_of(names[1]), std::nullopt) << "a DelayedAutostart was created";
    EXPECT_EQ(delayed_of(names[2]), std::optional<DWORD>(0));
}

// Closing the window while Stop waits for a slow service leaves the wait at
// once and closes; no box of the command appears.
TEST_F(ServiceChangesTest, ClosingDuringAStopOfTheTableMenuEndsTheWaitAndCloses) {
    const std::wstring name = L"DorvanelSlowStopCmd";
    RegisteredService registered(name);
    ASSERT_TRUE(registered.start());
    open_editor();
    select_service(name);
    HWND window = editor().window();
    std::chrono::steady_clock::time_point closed_at;
    std::thread closer([&] {
        std::this_thread::sleep_for(1500ms); // the wait is under way
        closed_at = std::chrono::steady_clock::now();
        PostMessageW(window, WM_CLOSE, 0, 0);
    });
    DialogAnswerer not_stopped(L"Service not stopped", L"OK", 8s);
    menu_command(IDM_TABLE_STOP_SERVICES);
    closer.join();
    ASSERT_TRUE(pump_messages_until([&] { return !IsWindow(window); }, 10s));
    EXPECT_LT(std::chrono::steady_clock::now() - closed_at, 4s) << "the close waited for the stop";
    EXPECT_FALSE(not_stopped.result().found);
}

// A stop that takes a while shows its wait in the Progress panel over the
// disabled window; Cancel there leaves the wait at once (the service goes on
// stopping), the log says so, and no box follows.
TEST_F(ServiceChangesTest, AStopThatTakesAWhileShowsItsWaitAndCancelLeavesIt) {
    const std::wstring name = L"DorvanelSlowStopPanel";
    RegisteredService registered(name);
    ASSERT_TRUE(registered.start());
    open_editor();
    select_service(name);
    HWND window = editor().window();
    std::atomic<bool> done{false};
    std::future<std::pair<std::wstring, bool>> panel_seen = std::async(std::launch::async, [&] {
        while (!done) {
            HWND panel = find_process_window(BATCH_PROGRESS_TITLE);
            HWND label = panel ? FindWindowExW(panel, nullptr, L"STATIC", nullptr) : nullptr;
            wchar_t text[128] = {};
            DWORD_PTR ignored = 0;
            if (label)
                SendMessageTimeoutW(label, WM_GETTEXT, std::size(text),
                                    reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000,
                                    &ignored);
            if (text[0]) {
                const bool owner_disabled = !IsWindowEnabled(window);
                SendMessageTimeoutW(find_child_button(panel, L"Cancel"), BM_CLICK, 0, 0,
                                    SMTO_ABORTIFHUNG, 5000, &ignored);
                return std::pair<std::wstring, bool>(text, owner_disabled);
            }
            std::this_thread::sleep_for(5ms);
        }
        return std::pair<std::wstring, bool>();
    });
    DialogAnswerer not_stopped(L"Service not stopped", L"OK", 12s);
    const auto asked = std::chrono::steady_clock::now();
    menu_command(IDM_TABLE_STOP_SERVICES);
    const auto ended = std::chrono::steady_clock::now();
    done = true;
    const auto [text, owner_disabled] = panel_seen.get();

    EXPECT_TRUE(text.starts_with(L"Waiting for " + name + L" to stop: "))
        << testing::PrintToString(text);
    EXPECT_TRUE(owner_disabled);
    // The service takes 8 s to stop once asked.
    EXPECT_LT(ended - asked, 6s) << "Cancel did not leave the wait";
    EXPECT_FALSE(not_stopped.result().found);
    const std::vector<std::wstring> entries = log_entries_without_time();
    EXPECT_NE(std::find(entries.begin(), entries.end(),
                        L"Stopped waiting for " + name + L"; it goes on stopping."),
              entries.end());
    EXPECT_FALSE(find_process_window(BATCH_PROGRESS_TITLE));
    EXPECT_TRUE(IsWindowEnabled(window));
}

// A service started by someone else shows Running in its row by itself, the
// row still selected, with no search.
TEST_F(ServiceChangesTest, TheStatusColumnFollowsAServiceStartedElsewhere) {
    const std::wstring name = L"DorvanelTestSvcFollow";
    RegisteredService registered(name);
    open_editor({.status_refresh_period = std::chrono::milliseconds(200)});
    select_service(name);
    std::optional<int> row = row_of_key(name);
    ASSERT_TRUE(row.has_value());
    auto status_cell = [&] { return column_texts(4)[static_cast<size_t>(*row)]; };
    ASSERT_EQ(status_cell(), L"Stopped");

    ASSERT_TRUE(registered.start());
    EXPECT_TRUE(pump_messages_until([&] { return status_cell() == L"Running"; }, 10s))
        << testing::PrintToString(status_cell());
    EXPECT_EQ(selected_keys(), std::vector<std::wstring>{name});
}

// Another process sets a start type and starts the service: the row shows
// both by itself, marked, the selection kept, and the log says what happened
// elsewhere; the program's own change of the same row is not reported so.
TEST_F(ServiceChangesTest, ARowFollowsAStartTypeAndAStartMadeByAnotherProcess) {
    const std::wstring name = L"DorvanelTestSvcElsewhere";
    RegisteredService registered(name);
    open_editor({.status_refresh_period = std::chrono::milliseconds(200)});
    select_service(name);
    std::optional<int> row = row_of_key(name);
    ASSERT_TRUE(row.has_value());
    auto cell = [&](int column) { return column_texts(column)[static_cast<size_t>(*row)]; };
    ASSERT_EQ(cell(2), expected_start_text(3));
    const size_t lines_before = log_line_count();

    const ProcessResult reg = run_process(
        system_reg_tool(), {L"reg", L"add", L"HKLM\\SYSTEM\\CurrentControlSet\\Services\\" + name,
                            L"/v", L"Start", L"/t", L"REG_DWORD", L"/d", L"4", L"/f"});
    ASSERT_EQ(reg.exit_code, 0u) << testing::PrintToString(reg.standard_error);
    const auto written = std::chrono::steady_clock::now();
    ASSERT_TRUE(pump_messages_until([&] { return cell(2) == expected_start_text(4); }, 10s))
        << testing::PrintToString(cell(2));
    std::printf("[ figures  ] start type shown %lld ms after the other process wrote it\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - written)
                                           .count()));
    ASSERT_TRUE(registered.start());
    EXPECT_TRUE(pump_messages_until([&] { return cell(4) == L"Running"; }, 10s))
        << testing::PrintToString(cell(4));

    EXPECT_EQ(selected_keys(), std::vector<std::wstring>{name});
    const std::vector<std::wstring> entries = log_entries_without_time();
    ASSERT_GT(entries.size(), lines_before);
    EXPECT_EQ(std::count(entries.begin(), entries.end(),
                         name + L": start type changed elsewhere to Disabled"),
              1);
    EXPECT_EQ(window_text(controls().current_value_text), L"4 - Disabled (REG_DWORD)")
        << "the value line shows the value as it is now";

    auto seen = run_answering([&] { menu_command(IDM_TABLE_SET_MANUAL); },
                              {{L"Confirm registry write", L"Yes"}, {L"Registry updated", L"OK"}});
    ASSERT_TRUE(seen[1].found);
    EXPECT_EQ(cell(2), expected_start_text(3));
    // Long enough for the listing the write set off to arrive (about 0.1 s here).
    pump_messages_until([] { return false; }, 1500ms);
    const std::vector<std::wstring> after = log_entries_without_time();
    EXPECT_EQ(
        std::count(after.begin(), after.end(), name + L": start type changed elsewhere to Manual"),
        0)
        << "the program's own change was taken for another's";
    EXPECT_EQ(cell(2), expected_start_text(3));
}

namespace {

// The keys each listing of the services key read again, as the follower and
// the searches ran them.
class CountedScans {
  public:
    SnapshotServiceScan scan() {
        return [this](const std::wstring& query, std::shared_ptr<const ServiceSnapshot> previous,
                      std::stop_token stop) {
            std::optional<SnapshotScanResult> result =
                scan_services_since(query, std::move(previous), std::move(stop));
            if (result) {
                std::lock_guard lock(mutex_);
                keys_read_.push_back(result->keys_read);
            }
            return result;
        };
    }
    std::vector<size_t> keys_read() const {
        std::lock_guard lock(mutex_);
        return keys_read_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<size_t> keys_read_;
};

} // namespace

// Windows writes a value under Services\bam\State\UserSettings\<SID> each time
// a program runs. Such a write under a listed service's subkey fires the watch,
// but moves only that subkey's last-write time: the listing read for it reads
// no service key, changes no row and logs nothing; a start type set right
// after is read (that key alone) and shown.
TEST_F(ServiceChangesTest, AWriteDeepUnderAServiceChangesNoRowAndReadsNoKey) {
    const std::wstring name = L"DorvanelTestSvcBamLike";
    const std::wstring user_settings =
        SERVICES_KEY + name +
        L"\\State\\UserSettings\\S-1-5-21-3623811015-3361044348-30300820-1013";
    service(name, 3);
    keys_.push_back(std::make_unique<TestKey>(HKEY_LOCAL_MACHINE, user_settings));
    keys_.back()->set_dword(L"SequenceNumber", 1);
    const auto written = std::chrono::steady_clock::now();
    CountedScans scans;
    open_editor({.snapshot_scan = scans.scan()});
    search_and_wait(L"");
    ASSERT_TRUE(row_of_key(name).has_value());
    auto write_under_the_service = [&](const std::wstring& program) {
        const size_t scans_before = scans.keys_read().size();
        const ProcessResult bam =
            run_process(system_reg_tool(), {L"reg", L"add", L"HKLM\\" + user_settings, L"/v",
                                            L"\\Device\\HarddiskVolume3\\" + program, L"/t",
                                            L"REG_BINARY", L"/d", L"00e1f5050000000000", L"/f"});
        ASSERT_EQ(bam.exit_code, 0u) << testing::PrintToString(bam.standard_error);
        ASSERT_TRUE(
            pump_messages_until([&] { return scans.keys_read().size() > scans_before; }, 30s))
            << "the watch did not fire for a write under the service's subkey";
    };
    // A key read within the trust window of its last write is read again at
    // the next listing: once the test's own keys are older than that, one
    // listing reads them for good.
    pump_messages_until(
        [&] {
            return std::chrono::steady_clock::now() - written >
                   std::chrono::milliseconds(UNTRUSTED_WRITE_AGE / 10'000 + 500);
        },
        30s);
    write_under_the_service(L"Windows\\explorer.exe");
    const std::vector<std::vector<std::wstring>> rows = table_rows();
    const size_t lines_before = log_line_count();
    const size_t scans_before = scans.keys_read().size();

    write_under_the_service(L"Windows\\System32\\notepad.exe");
    const std::vector<size_t> after_bam = scans.keys_read();
    EXPECT_EQ(std::vector<size_t>(after_bam.begin() + static_cast<std::ptrdiff_t>(scans_before),
                                  after_bam.end()),
              std::vector<size_t>(after_bam.size() - scans_before, 0))
        << "a listing read a service key again";

    const ProcessResult start =
        run_process(system_reg_tool(), {L"reg", L"add", L"HKLM\\" + SERVICES_KEY + name, L"/v",
                                        L"Start", L"/t", L"REG_DWORD", L"/d", L"4", L"/f"});
    ASSERT_EQ(start.exit_code, 0u) << testing::PrintToString(start.standard_error);
    // The listings are taken in turn: once this change shows, the one the
    // write under the subkey set off was taken too.
    ASSERT_TRUE(
        pump_messages_until([&] { return start_cell(name) == expected_start_text(4); }, 30s))
        << testing::PrintToString(start_cell(name));
    const std::vector<size_t> all = scans.keys_read();
    ASSERT_GT(all.size(), after_bam.size());
    EXPECT_TRUE(std::all_of(all.begin() + static_cast<std::ptrdiff_t>(after_bam.size()), all.end(),
                            [](size_t read) { return read <= 1; }))
        << "a listing after the start type was set read more than that one key";

    std::vector<std::vector<std::wstring>> expected_rows = rows;
    expected_rows[static_cast<size_t>(*row_of_key(name))][2] = expected_start_text(4);
    EXPECT_EQ(table_rows(), expected_rows) << "a row other than the changed cell moved";
    EXPECT_EQ(new_log_entries(lines_before),
              std::vector<std::wstring>{name + L": start type changed elsewhere to Disabled"});
}

// Where the shell shows another Desktop (OneDrive's folder backup, folder
// redirection), the session's first backup says where the backups are kept,
// and Backups > Open folder opens that folder, not the Desktop shown.
TEST_F(ServiceChangesTest, TheFirstBackupSaysWhereBackupsAreWhenTheShownDesktopIsElsewhere) {
    const std::wstring name = L"DorvanelTestSvcDesktop";
    service(name, 3);
    const std::wstring shown = profile_.folder() + L"\\OneDrive\\Desktop";
    std::vector<std::wstring> opened;
    open_editor({.open_backups_folder =
                     [&](HWND owner) {
                         open_backups_folder(owner, [&](const std::wstring& folder) -> INT_PTR {
                             opened.push_back(folder);
                             return 42; // what ShellExecuteW gives on success
                         });
                     },
                 .shown_desktop = [&] { return std::optional<std::wstring>(shown); }});
    select_service(name);
    const size_t before = log_line_count();
    auto seen =
        apply_answering({{L"Confirm registry write", L"Yes"}, {L"Registry updated", L"OK"}});
    ASSERT_TRUE(seen[1].found);
    const std::vector<std::wstring> backups = profile_.backup_files();
    ASSERT_EQ(backups.size(), 1u);
    const std::wstring place_line = L"Backups are kept in " + profile_.backup_folder() +
                                    L", not on the Desktop you see (" + shown + L").";
    std::vector<std::wstring> entries = new_log_entries(before);
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[0], L"Backup exported: " + backups[0]);
    EXPECT_EQ(entries[1], place_line);

    // Unchanged value: the plain sequence, a second backup, no second line.
    seen = apply_answering({{L"Confirm registry write", L"Yes"}, {L"Registry updated", L"OK"}});
    ASSERT_TRUE(seen[1].found);
    EXPECT_EQ(profile_.backup_files().size(), 2u);
    entries = log_entries_without_time();
    EXPECT_EQ(std::count(entries.begin(), entries.end(), place_line), 1);

    menu_command(IDM_BACKUPS_OPEN_FOLDER);
    EXPECT_EQ(opened, std::vector<std::wstring>{profile_.backup_folder()});
}

namespace {

ProcessResult set_start_elsewhere(const std::wstring& name, DWORD start) {
    return run_process(system_reg_tool(),
                       {L"reg", L"add", L"HKLM\\SYSTEM\\CurrentControlSet\\Services\\" + name,
                        L"/v", L"Start", L"/t", L"REG_DWORD", L"/d", std::to_wstring(start),
                        L"/f"});
}

} // namespace

// With View > Show on, another process's start type changes move rows into
// and out of the table, the selection kept; the kind (services, drivers)
// chosen through the menu combines with the start type.
TEST_F(ServiceChangesTest, FilteredRowsJoinAndLeaveAsAnotherProcessChangesStartTypes) {
    service(L"DorvanelFollowSvc", 3).set_dword(L"Type", 0x10);
    service(L"DorvanelFollowDrv", 3).set_dword(L"Type", 0x1);
    open_editor();
    search_and_wait(L"DorvanelFollow");
    ASSERT_EQ(table_rows().size(), 2u);
    menu_command(IDM_VIEW_SHOW_DISABLED);
    ASSERT_TRUE(table_rows().empty());

    ASSERT_EQ(set_start_elsewhere(L"DorvanelFollowSvc", 4).exit_code, 0u);
    ASSERT_TRUE(
        pump_messages_until([&] { return row_of_key(L"DorvanelFollowSvc").has_value(); }, 30s))
        << "a service set to Disabled elsewhere joins Show: Disabled";
    select_rows({L"DorvanelFollowSvc"});
    ASSERT_EQ(set_start_elsewhere(L"DorvanelFollowDrv", 4).exit_code, 0u);
    ASSERT_TRUE(pump_messages_until([&] { return table_rows().size() == 2; }, 30s));
    EXPECT_EQ(selected_keys(), std::vector<std::wstring>{L"DorvanelFollowSvc"});

    struct KindCase {
        UINT command;
        std::vector<std::wstring> listed;
    };
    const KindCase kinds[] = {
        {IDM_VIEW_SHOW_DRIVERS, {L"DorvanelFollowDrv"}},
        {IDM_VIEW_SHOW_SERVICES, {L"DorvanelFollowSvc"}},
        {IDM_VIEW_SHOW_BOTH_KINDS, {L"DorvanelFollowDrv", L"DorvanelFollowSvc"}},
    };
    for (const KindCase& kind : kinds) {
        menu_command(kind.command);
        std::vector<std::wstring> listed = column_texts(0);
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, kind.listed) << kind.command;
    }
    EXPECT_EQ(editor().workspace().filter(), (ServiceFilter{StartGroup::disabled, std::nullopt}))
        << "the kind left the start type chosen";

    ASSERT_EQ(set_start_elsewhere(L"DorvanelFollowSvc", 2).exit_code, 0u);
    ASSERT_TRUE(pump_messages_until([&] { return !row_of_key(L"DorvanelFollowSvc"); }, 30s))
        << "a service set back to Automatic elsewhere leaves Show: Disabled";
    EXPECT_EQ(column_texts(0), std::vector<std::wstring>{L"DorvanelFollowDrv"});
}

// Show: Running takes a service in once the manager reports it running.
TEST_F(ServiceChangesTest, AServiceStartedElsewhereJoinsShowRunning) {
    const std::wstring name = L"DorvanelTestSvcJoins";
    RegisteredService registered(name);
    open_editor({.status_refresh_period = std::chrono::milliseconds(200)});
    search_and_wait(name);
    menu_command(IDM_VIEW_SHOW_RUNNING);
    ASSERT_FALSE(row_of_key(name).has_value());
    ASSERT_TRUE(registered.start());
    EXPECT_TRUE(pump_messages_until([&] { return row_of_key(name).has_value(); }, 30s));
}

// While the confirmation is open, another process changes a service: its row
// follows at once, the box still open (it is modal to the person, not to the
// rows). The No then leaves both as they are.
TEST_F(ServiceChangesTest, ARowFollowsAChangeMadeElsewhereWhileTheConfirmationIsOpen) {
    service(L"DorvanelOpenBoxA", 3);
    service(L"DorvanelOpenBoxB", 3);
    open_editor();
    search_and_wait(L"DorvanelOpenBox");
    select_rows({L"DorvanelOpenBoxA"});
    const int row = *row_of_key(L"DorvanelOpenBoxB");
    std::atomic<bool> followed{false};
    std::thread elsewhere([&] {
        HWND box = nullptr;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!(box = find_process_window(L"Confirm registry write")) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        if (!box)
            return;
        const ProcessResult reg = run_process(
            system_reg_tool(), {L"reg", L"add", L"HKLM\\" + SERVICES_KEY + L"DorvanelOpenBoxB",
                                L"/v", L"Start", L"/t", L"REG_DWORD", L"/d", L"2", L"/f"});
        if (reg.exit_code != 0)
            return;
        // The row, read from this thread while the box's loop runs the window.
        HWND list = controls().tree;
        while (IsWindow(box) && IsWindowVisible(box) &&
               std::chrono::steady_clock::now() < deadline) {
            wchar_t text[64] = {};
            LVITEMW item{};
            item.iSubItem = 2;
            item.pszText = text;
            item.cchTextMax = static_cast<int>(std::size(text));
            DWORD_PTR ignored = 0;
            SendMessageTimeoutW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                                reinterpret_cast<LPARAM>(&item), SMTO_ABORTIFHUNG, 2000, &ignored);
            if (std::wstring(text) == L"2 - Automatic") {
                followed = true;
                break;
            }
            std::this_thread::sleep_for(20ms);
        }
        DWORD_PTR ignored = 0;
        if (HWND no = find_child_button(box, L"No"))
            SendMessageTimeoutW(no, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
    });
    menu_command(IDM_TABLE_SET_DISABLED);
    elsewhere.join();
    EXPECT_TRUE(followed) << "the row did not follow while the box was open";
    EXPECT_EQ(start_cell(L"DorvanelOpenBoxB"), L"2 - Automatic");
    EXPECT_EQ(start_of(L"DorvanelOpenBoxA"), 3u);
}
