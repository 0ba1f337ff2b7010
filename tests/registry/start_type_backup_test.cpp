// Start-type files against the real registry and the real reg tool: a saved
// file imported by `reg import` gives the same start types back; the warm
// read (snapshot) agrees with the cold one; the untouched state is saved once.
#include "core/restore_file_limit.h"
#include "core/start_type_file.h"
#include "system/backup_export.h"
#include "system/current_start_types.h"
#include "system/reg_import.h"
#include "system/restore_file_read.h"
#include "system/service_snapshot.h"
#include "system/start_type_backup.h"
#include "system/start_type_file_read.h"
#include "support/registry_fixture.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::wstring> reg_files_in(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry{};
    HANDLE search = FindFirstFileW((folder + L"\\*.reg").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(entry.cFileName);
    while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}

// USERPROFILE points at a fresh folder for the test, so the backups folder
// ({profile}\Desktop\RegistryBackups) starts empty; all is removed at the end.
class FreshBackupsFolder {
  public:
    FreshBackupsFolder() {
        wchar_t temp[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, temp);
        profile_ =
            std::wstring(temp) + L"dorvanel start types " + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(profile_.c_str(), nullptr);
        wchar_t old[MAX_PATH + 1] = {};
        GetEnvironmentVariableW(L"USERPROFILE", old, MAX_PATH + 1);
        old_profile_ = old;
        SetEnvironmentVariableW(L"USERPROFILE", profile_.c_str());
    }
    ~FreshBackupsFolder() {
        SetEnvironmentVariableW(L"USERPROFILE", old_profile_.c_str());
        const std::wstring folder = profile_ + L"\\Desktop\\RegistryBackups";
        for (const std::wstring& name : reg_files_in(folder))
            DeleteFileW((folder + L"\\" + name).c_str());
        RemoveDirectoryW(folder.c_str());
        RemoveDirectoryW((profile_ + L"\\Desktop").c_str());
        RemoveDirectoryW(profile_.c_str());
    }
    FreshBackupsFolder(const FreshBackupsFolder&) = delete;
    FreshBackupsFolder& operator=(const FreshBackupsFolder&) = delete;

  private:
    std::wstring profile_;
    std::wstring old_profile_;
};

const CurrentStartType* find_service(const std::vector<CurrentStartType>& all,
                                     const std::wstring& name) {
    auto found = std::find_if(all.begin(), all.end(),
                              [&](const CurrentStartType& entry) { return entry.service == name; });
    return found == all.end() ? nullptr : &*found;
}

TEST(StartTypeBackup, RegImportOfTheSavedFileGivesTheSameStartTypesBack) {
    FreshBackupsFolder backups;
    TestKey manual = TestKey::service(L"DorvanelStartTypesManual");
    manual.set_dword(L"Start", 3);
    TestKey delayed = TestKey::service(L"DorvanelStartTypesDelayed");
    delayed.set_dword(L"Start", 2);
    delayed.set_dword(L"DelayedAutostart", 1);
    TestKey texty = TestKey::service(L"DorvanelStartTypesNoStart");
    texty.set_text(L"DisplayName", L"No start value");

    const std::vector<CurrentStartType> before = read_current_start_types(nullptr);
    const SavedStartTypes saved = save_start_types_of_all_services(nullptr);
    EXPECT_EQ(saved.count, start_types_to_save(before).size());
    EXPECT_EQ(saved_start_types_message(saved.count, saved.file), L"Saved the start types of all " +
                                                                      std::to_wstring(saved.count) +
                                                                      L" services: " + saved.file);

    manual.set_dword(L"Start", 4);
    delayed.set_dword(L"Start", 3);
    delayed.set_dword(L"DelayedAutostart", 0);
    const StartTypeComparison changed = compare_start_types(
        read_start_types_reg(read_whole_file(saved.file)), read_current_start_types(nullptr));
    ASSERT_EQ(changed.differing.size(), 2u);
    EXPECT_TRUE(changed.missing_here.empty());

    import_registry_file(saved.file);
    EXPECT_EQ(read_current_start_types(nullptr), before);
    EXPECT_EQ(delayed.dword_value(L"DelayedAutostart"), 1u);
    EXPECT_FALSE(texty.has_value(L"Start")); // a key without Start is left as it is
}

TEST(StartTypeBackup, TheSnapshotGivesWhatTheRegistryHoldsAndStaleEntriesAreReadAgain) {
    TestKey service = TestKey::service(L"DorvanelStartTypesWarm");
    service.set_dword(L"Start", 2);
    service.set_dword(L"DelayedAutostart", 1);
    Sleep(2100); // entries read soon after a write are not trusted
    const std::shared_ptr<const ServiceSnapshot> snapshot =
        scan_services_since(L"", nullptr)->snapshot;
    EXPECT_EQ(read_current_start_types(snapshot.get()), read_current_start_types(nullptr));

    service.set_dword(L"Start", 4);
    const std::vector<CurrentStartType> warm = read_current_start_types(snapshot.get());
    const CurrentStartType* entry = find_service(warm, L"DorvanelStartTypesWarm");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->start, 4u);
    EXPECT_EQ(warm, read_current_start_types(nullptr));
}

TEST(StartTypeBackup, TheUntouchedStateIsSavedOnceAndOnlyWhenNoFileOfThisComputerIsThere) {
    FreshBackupsFolder backups;
    const std::wstring folder = ensure_backup_folder();
    // Files of another computer and hand-made ones do not count.
    for (const wchar_t* name : {L"StartTypes_OTHERPC_20260101_120000.reg", L"my services.reg"}) {
        HANDLE file = CreateFileW((folder + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        CloseHandle(file);
    }
    const std::optional<SavedStartTypes> first = save_untouched_start_types_if_missing(nullptr, {});
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(
        is_start_types_file_of(first->file.substr(folder.size() + 1), this_computer_name()));
    EXPECT_FALSE(save_untouched_start_types_if_missing(nullptr, {}).has_value());
    EXPECT_EQ(reg_files_in(folder).size(), 3u);
}

} // namespace

// A file to apply or compare start types from gets the limit of a file to
// restore: refused before a byte is read, the message saying the limit; one
// at the limit is read as usual.
TEST(StartTypeFileRead, AFileOverTheSizeLimitIsRefusedSayingTheLimit) {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring file = std::wstring(temp) + L"dorvanel-start-types-limit.inf";
    struct Case {
        std::uint64_t size;
        bool refused;
    };
    for (const Case& test :
         {Case{RESTORE_FILE_MAX_BYTES + 1, true}, Case{RESTORE_FILE_MAX_BYTES, false}}) {
        SCOPED_TRACE(test.size);
        {
            std::string bytes = "[Service General Setting]\r\n\"Spooler\",4,\"\"\r\n";
            bytes.resize(static_cast<size_t>(test.size), ' ');
            std::ofstream out(std::filesystem::path(file), std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        try {
            read_start_type_file(file);
            EXPECT_FALSE(test.refused) << "read a file over the limit";
        } catch (const FileTooLarge& error) {
            EXPECT_TRUE(test.refused);
            EXPECT_EQ(error.message(), restore_file_too_large_text(file, test.size));
        } catch (const AppError& error) {
            // At the limit the contents decide; only the size check is tested here.
            EXPECT_FALSE(test.refused) << testing::PrintToString(error.message());
        }
    }
    DeleteFileW(file.c_str());
}
