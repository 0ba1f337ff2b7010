// The backups folder held while a backup is made: a folder that a link
// stands in for, at the moment it is opened or after, never holds a backup,
// and a file that lands where the link leads is removed again.
#include "system/backup_file.h"
#include "system/held_backup_folder.h"

#include "registry_data/errors.h"
#include "support/linux_programs.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path fresh_holder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // A name of its own: links made from Linux are not for Windows to remove.
    const fs::path holder =
        fs::path(temp) / (L"dorvanel-held-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                          std::to_wstring(GetTickCount64()));
    for (const wchar_t* name : {L"RegistryBackups", L"beside", L"far\\RegistryBackups"})
        fs::create_directories(holder / name);
    return holder;
}

// Wine shows a Linux link as a folder with the reparse-point attribute.
bool is_link(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool wait_until(const auto& condition) {
    for (int attempt = 0; attempt < 3000; ++attempt) { // 60 s
        if (condition())
            return true;
        Sleep(20);
    }
    return false;
}

// Replaces the real folder with a Linux link to target (the real one kept as
// "real"), and waits until Windows sees the link.
bool put_link_in_place(const fs::path& holder, const fs::path& target) {
    const std::string script = "cd '" + unix_path(holder.wstring()) +
                               "' && mv RegistryBackups real && ln -s '" +
                               unix_path(target.wstring()) + "' RegistryBackups\n";
    std::ofstream(holder / L"link.sh", std::ios::binary) << script;
    if (!run_linux(L"Z:\\bin\\dash",
                   L"\"" + widened(unix_path((holder / L"link.sh").wstring())) + L"\""))
        return false;
    return wait_until([&] { return is_link(holder / L"RegistryBackups"); });
}

} // namespace

// Opened while a link stands in for it: refused, whether the link leads
// beside it (the folder above is right, the name is not) or further away.
TEST(HeldBackupFolder, RefusesAFolderALinkStandsInFor) {
    struct Case {
        const char* what;
        std::wstring target;
    };
    const Case cases[] = {{"a folder beside it", L"beside"},
                          {"a folder elsewhere", L"far\\RegistryBackups"}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const fs::path holder = fresh_holder();
        { // the real folder is held as it is
            const HeldBackupFolder held((holder / L"RegistryBackups").wstring());
            EXPECT_TRUE(fs::equivalent(held.real_path(), holder / L"RegistryBackups"));
        }
        ASSERT_TRUE(put_link_in_place(holder, holder / test.target));
        try {
            const HeldBackupFolder held((holder / L"RegistryBackups").wstring());
            ADD_FAILURE() << "held a link as the backups folder: " << fs::path(held.real_path());
        } catch (const AppError& error) {
            EXPECT_EQ(error.message().rfind(L"Backups are made only in a real folder, and ", 0), 0u)
                << fs::path(error.message());
        }
        run_linux(L"Z:\\bin\\rm", L"-rf \"" + widened(unix_path(holder.wstring())) + L"\"");
    }
}

// Held while real, then swapped for a link before the file is made: the file
// lands where the link leads, is refused, and is removed from there.
TEST(HeldBackupFolder, AFileMadeWhereASwappedInLinkLeadsIsRefusedAndRemoved) {
    const fs::path holder = fresh_holder();
    const HeldBackupFolder held((holder / L"RegistryBackups").wstring());
    ASSERT_TRUE(put_link_in_place(holder, holder / L"beside"));
    try {
        ReservedBackupFile file(held, L"HKLM_Swapped", L"20270104_120000");
        ADD_FAILURE() << "a file outside the held folder was kept: " << fs::path(file.path());
    } catch (const AppError& error) {
        EXPECT_NE(error.message().find(L"was made outside"), std::wstring::npos)
            << fs::path(error.message());
    }
    EXPECT_TRUE(fs::is_empty(holder / L"beside"))
        << "the refused file was left where the link leads";
    EXPECT_TRUE(fs::is_empty(holder / L"real")) << "something was made in the real folder";
    run_linux(L"Z:\\bin\\rm", L"-rf \"" + widened(unix_path(holder.wstring())) + L"\"");
}
