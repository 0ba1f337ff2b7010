// Where the backups are, told when the Desktop the shell shows is another
// folder (OneDrive's folder backup, folder redirection): the line's text, that
// a session tells it once, and that the runner logs it right after the
// backup it concerns.
#include "core/backups_place.h"
#include "core/change_runner.h"
#include "core/start_type_choice.h"
#include "memory_computer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <optional>
#include <string>
#include <vector>

namespace {

const std::wstring FOLDER = L"C:\\Users\\Ann\\Desktop\\RegistryBackups";
const std::wstring FILE_IN_FOLDER = FOLDER + L"\\Spooler_20270104_141500.reg";

struct PlaceCase {
    const char* what;
    std::wstring file;
    std::wstring folder;
    std::optional<std::wstring> shown_desktop;
    std::optional<std::wstring> line;
};

TEST(BackupsPlace, TheLineNamesBothFoldersOnlyWhenTheShownDesktopIsElsewhere) {
    const std::wstring onedrive_line =
        L"Backups are kept in C:\\Users\\Ann\\Desktop\\RegistryBackups, not on the Desktop you see "
        L"(C:\\Users\\Ann\\OneDrive\\Desktop).";
    const std::vector<PlaceCase> cases = {
        {"OneDrive's folder backup", FILE_IN_FOLDER, FOLDER, L"C:\\Users\\Ann\\OneDrive\\Desktop",
         onedrive_line},
        {"a Desktop redirected to a share", FILE_IN_FOLDER, FOLDER,
         L"\\\\files\\home$\\ann\\Desktop",
         L"Backups are kept in C:\\Users\\Ann\\Desktop\\RegistryBackups, not on the Desktop you "
         L"see (\\\\files\\home$\\ann\\Desktop)."},
        {"trailing separators dropped from both", FILE_IN_FOLDER, FOLDER + L"\\",
         L"C:\\Users\\Ann\\OneDrive\\Desktop\\", onedrive_line},
        {"another computer's backups in a folder below", FOLDER + L"\\SERVER01\\Spooler.reg",
         FOLDER, L"C:\\Users\\Ann\\OneDrive\\Desktop", onedrive_line},
        {"the profile's own Desktop", FILE_IN_FOLDER, FOLDER, L"C:\\Users\\Ann\\Desktop",
         std::nullopt},
        {"the same Desktop spelt in other letter case", FILE_IN_FOLDER, FOLDER,
         L"c:\\users\\ANN\\desktop\\", std::nullopt},
        {"the shell gave no Desktop", FILE_IN_FOLDER, FOLDER, std::nullopt, std::nullopt},
        {"an empty answer", FILE_IN_FOLDER, FOLDER, L"", std::nullopt},
        {"a backup written elsewhere (--backup-dir)", L"D:\\Kept\\Spooler.reg", FOLDER,
         L"C:\\Users\\Ann\\OneDrive\\Desktop", std::nullopt},
        {"a folder whose name only begins like the backups folder", FOLDER + L"Old\\Spooler.reg",
         FOLDER, L"C:\\Users\\Ann\\OneDrive\\Desktop", std::nullopt},
    };
    for (const PlaceCase& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(backups_place_line(test.file, test.folder, test.shown_desktop), test.line);
    }
}

TEST(BackupsPlace, ASessionTellsItAtItsFirstBackupInTheFolderOnly) {
    int asked = 0;
    BackupsPlaceNotice notice([&]() -> std::optional<std::wstring> {
        ++asked;
        return L"C:\\Users\\Ann\\OneDrive\\Desktop";
    });
    EXPECT_EQ(notice.after_backup(L"D:\\Kept\\Spooler.reg", FOLDER), std::nullopt)
        << "a backup elsewhere is not the backups folder's first";
    EXPECT_TRUE(notice.after_backup(FILE_IN_FOLDER, FOLDER).has_value());
    EXPECT_EQ(notice.after_backup(FOLDER + L"\\BITS.reg", FOLDER), std::nullopt);
    EXPECT_EQ(asked, 1);

    BackupsPlaceNotice same_desktop(
        []() -> std::optional<std::wstring> { return L"C:\\Users\\Ann\\Desktop"; });
    EXPECT_EQ(same_desktop.after_backup(FILE_IN_FOLDER, FOLDER), std::nullopt);
}

// The runner logs the line right after the backup's own line, and asks for it
// for every backup it tells.
TEST(BackupsPlace, TheRunnerLogsTheLineRightAfterTheBackupItConcerns) {
    MemoryComputer machine;
    const std::wstring services = L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\";
    machine.set_dword(services + L"Alpha", L"Start", 3);
    machine.set_dword(services + L"Beta", L"Start", 3);
    ScriptedFrontEnd person;
    person.answers = {true, true, true};
    RunnerSettings settings;
    std::vector<std::wstring> asked_for;
    settings.line_after_backup = [&](const std::wstring& file) -> std::optional<std::wstring> {
        asked_for.push_back(file);
        if (asked_for.size() == 1)
            return L"where the backups are";
        return std::nullopt;
    };
    ChangeRunner runner(machine, person, settings);
    const ChangeOutcome outcome = runner.run(
        set_start_type_plan({ChosenService{L"Alpha"}, ChosenService{L"Beta"}}, StartTypeChoice{4}));
    ASSERT_EQ(outcome.status, ChangeStatus::done);
    const std::vector<std::wstring> backup_lines = {L"Backup exported: " + services + L"Alpha.reg",
                                                    L"where the backups are",
                                                    L"Backup exported: " + services + L"Beta.reg"};
    std::vector<std::wstring> logged;
    for (const std::wstring& line : person.logs)
        if (line.starts_with(L"Backup exported: ") || line == L"where the backups are")
            logged.push_back(line);
    EXPECT_EQ(logged, backup_lines);
    const auto first = std::find(person.logs.begin(), person.logs.end(), backup_lines[0]);
    ASSERT_NE(first, person.logs.end());
    ASSERT_NE(first + 1, person.logs.end());
    EXPECT_EQ(*(first + 1), L"where the backups are");
    EXPECT_EQ(asked_for,
              (std::vector<std::wstring>{services + L"Alpha.reg", services + L"Beta.reg"}));
}

} // namespace
