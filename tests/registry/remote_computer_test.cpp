// A computer reached by name, driven as a change drives it: under Wine the
// prefix's own name answers through the remote calls, so the backup the
// program writes, the import through the connection and the per-computer
// backups folder can all be checked against the real registry.
#include "system/remote_computer.h"

#include "registry_data/backup_naming.h"
#include "system/backup_export.h"
#include "support/registry_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::wstring own_name() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD length = static_cast<DWORD>(std::size(name));
    EXPECT_TRUE(GetComputerNameW(name, &length));
    return std::wstring(name, length);
}

class RemoteComputerTest : public ::testing::Test {
  protected:
    RemoteComputerTest()
        : folder_(std::filesystem::temp_directory_path() /
                  (L"dorvanel remote " + std::to_wstring(GetCurrentProcessId()))) {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    ~RemoteComputerTest() override {
        std::error_code ignored; // a file still open stays in the temporary folder
        std::filesystem::remove_all(folder_, ignored);
    }
    std::wstring folder() const { return folder_.wstring(); }

  private:
    std::filesystem::path folder_;
};

TEST_F(RemoteComputerTest, BacksUpIntoAFolderOfItsNameAndImportsThroughTheConnection) {
    const TestKey service = TestKey::service(L"ZzRemoteTarget");
    service.set_dword(L"Start", 2);
    service.set_dword(L"Gone", 1);
    RemoteComputer remote(L"\\\\" + own_name(), LocalComputerHooks{});
    EXPECT_TRUE(remote.is_admin());

    std::vector<std::wstring> files;
    remote.back_up_keys({KeyBackup{service.path(), PathEnds::exact, L"Start"}}, folder(),
                        [&](const std::wstring& file) { files.push_back(file); });
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(std::filesystem::path(files[0]).parent_path(),
              std::filesystem::path(folder()) / make_safe_filename(own_name()));
    EXPECT_EQ(read_whole_file(files[0]),
              read_whole_file(export_registry_backup(service.path(), std::wstring_view(L"Start"),
                                                     {}, PathEnds::exact, folder() + L"\\by reg")));

    remote.import_key(
        service.path(),
        {{L"Start", dword_value(4)}, {L"Gone", std::nullopt}, {L"NeverThere", std::nullopt}});
    EXPECT_EQ(service.dword_value(L"Start"), 4u);
    EXPECT_FALSE(service.has_value(L"Gone"));
    // A key a restore brings back is made through the connection as well.
    remote.import_key(service.path() + L"\\Parameters", {{L"Level", dword_value(7)}});
    DWORD level = 0;
    DWORD size = sizeof(level);
    EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, (service.subkey() + L"\\Parameters").c_str(),
                           L"Level", RRF_RT_REG_DWORD, nullptr, &level, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(level, 7u);
}

TEST_F(RemoteComputerTest, TheUntouchedStartTypesAreSavedOnceUnderItsName) {
    RemoteComputer remote(own_name(), LocalComputerHooks{});
    const std::optional<UntouchedSave> first =
        remote.save_untouched_start_types_if_missing(folder());
    ASSERT_TRUE(first);
    EXPECT_GT(first->count, 0u);
    EXPECT_EQ(std::filesystem::path(first->file).parent_path(),
              std::filesystem::path(folder()) / make_safe_filename(own_name()));
    EXPECT_FALSE(remote.save_untouched_start_types_if_missing(folder()));
}

} // namespace
