// A key holding values that a .reg export writes lossily, backed up, changed
// and restored from that backup through the real registry and reg tool: the
// values come back byte for byte.
#include "core/change_runner.h"
#include "registry_data/own_backup_name.h"
#include "system/backup_export.h"
#include "system/local_computer.h"
#include "system/restore_reading.h"
#include "system/service_backups.h"
#include "support/registry_fixture.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Says yes to every question and keeps what it was told.
class YesFrontEnd : public ChangeFrontEnd {
  public:
    std::vector<std::wstring> questions;
    std::vector<std::wstring> errors;
    bool ask(QuestionKind, std::wstring_view, std::wstring_view text) override {
        questions.emplace_back(text);
        return true;
    }
    void tell_information(std::wstring_view, std::wstring_view) override {}
    void tell_error(std::wstring_view, std::wstring_view text) override {
        errors.emplace_back(text);
    }
    void log(std::wstring_view) override {}
    void value_changed(const ValueTarget&) override {}
    void command_finished(const ChangeOutcome&) override {}
};

// A folder of its own for the backups, removed at the end.
class BackupsFolder {
  public:
    BackupsFolder() {
        wchar_t temporary[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, temporary);
        path_ =
            std::wstring(temporary) + L"dorvanel exact " + std::to_wstring(GetCurrentProcessId());
        std::filesystem::remove_all(path_);
    }
    ~BackupsFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    BackupsFolder(const BackupsFolder&) = delete;
    BackupsFolder& operator=(const BackupsFolder&) = delete;
    const std::wstring& path() const { return path_; }

  private:
    std::wstring path_;
};

struct RawValue {
    std::wstring name;
    DWORD type;
    std::vector<std::uint8_t> bytes;
};

const std::vector<RawValue> ODD_VALUES{
    {L"OddSz", REG_SZ, {0x41, 0, 0x42, 0, 0x43, 0, 0x44}},
    {L"EmbNulSz", REG_SZ, {0x41, 0, 0, 0, 0x42, 0, 0, 0}},
    {L"EmptySz", REG_SZ, {}},
    {L"Q5", REG_QWORD, {1, 2, 3, 4, 5}},
    {L"Multi", REG_MULTI_SZ, {0x41, 0, 0, 0, 0x42, 0}},
    {L"Expand", REG_EXPAND_SZ, {0x25, 0, 0x41, 0, 0x25}},
    {L"Plain", REG_SZ, {0x70, 0, 0x6c, 0, 0, 0}},
    {L"a=b\"c", REG_BINARY, {0xde, 0xad}},
};

TEST(ExactRestore, ABackupOfOddValuesRestoresEveryByte) {
    BackupsFolder folder;
    TestKey key = TestKey::under_current_user(L"ExactRestore");
    for (const RawValue& value : ODD_VALUES)
        key.set_raw(value.name, value.type, value.bytes);

    // Verified only when every value's bytes are in the file.
    const std::wstring backup =
        export_registry_backup(key.path(), std::nullopt, {}, PathEnds::trimmed, folder.path());
    EXPECT_TRUE(is_own_backup_name_of(file_name_of(backup), L"HKCU", key.subkey()));

    for (const RawValue& value : ODD_VALUES)
        key.set_dword(value.name, 9);

    LocalComputerHooks hooks;
    hooks.is_admin = [] { return true; }; // the rights are the system's to decide
    LocalComputer computer(hooks);
    const RestoreReading reading = read_restore_file(backup, computer);
    ASSERT_EQ(reading.refusal, L"");
    EXPECT_NE(
        reading.plan.restore_preview.find(L"  OddSz: 4 bytes, REG_DWORD \u2192 7 bytes, REG_SZ"),
        std::wstring::npos)
        << reading.plan.restore_preview;

    YesFrontEnd person;
    RunnerSettings settings;
    settings.backups_folder = folder.path();
    const ChangeOutcome outcome = ChangeRunner(computer, person, settings).run(reading.plan);
    EXPECT_EQ(outcome.status, ChangeStatus::done);
    EXPECT_EQ(person.errors, std::vector<std::wstring>{});
    for (const RawValue& value : ODD_VALUES) {
        DWORD type = 0;
        EXPECT_EQ(key.raw_value(value.name, &type), value.bytes) << "bytes of " << value.name;
        EXPECT_EQ(type, value.type) << "type of " << value.name;
    }
}

// A batch's backups come from one export of the services key, split per
// service: each file is made exact for its own key.
TEST(ExactRestore, EachServiceOfABatchIsBackedUpExactly) {
    BackupsFolder folder;
    TestKey first = TestKey::service(L"DorvanelExactA");
    TestKey second = TestKey::service(L"DorvanelExactB");
    for (const TestKey* key : {&first, &second}) {
        key->set_dword(L"Start", 3);
        key->set_raw(L"OddSz", REG_SZ, {0x41, 0, 0x42, 0, 0x43, 0, 0x44});
    }
    const std::vector<std::wstring> files =
        export_service_backups({L"DorvanelExactA", L"DorvanelExactB"}, L"Start", {}, folder.path());
    ASSERT_EQ(files.size(), 2u);
    for (const std::wstring& file : files) {
        const std::string bytes = read_whole_file(file);
        ASSERT_EQ(bytes.size() % 2, 0u);
        std::wstring text;
        for (size_t index = 2; index + 1 < bytes.size(); index += 2)
            text += static_cast<wchar_t>(static_cast<std::uint8_t>(bytes[index]) |
                                         static_cast<std::uint8_t>(bytes[index + 1]) << 8);
        EXPECT_NE(text.find(L"\r\n\"OddSz\"=hex(1):41,00,42,00,43,00,44\r\n"), std::wstring::npos)
            << file;
    }
}

} // namespace
