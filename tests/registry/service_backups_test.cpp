// Backups of many services from one export are the files single exports give,
// and the states of many services come from one question to the SCM.
#include "system/backup_export.h"
#include "registry_data/errors.h"
#include "registry_data/reg_file.h"
#include "system/service_backups.h"
#include "system/service_control.h"
#include "support/editor_fixture.h"
#include "support/registry_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::wstring file_name(const std::wstring& path) {
    return path.substr(path.find_last_of(L'\\') + 1);
}

// The name without its time stamp and counter: what tells the key.
std::wstring name_stem(const std::wstring& path) {
    const std::wstring name = file_name(path);
    return name.substr(0, name.rfind(L"_20"));
}

TEST(ServiceBackups, EachFileIsWhatASingleExportGives) {
    TemporaryProfile profile;
    TestKey first = TestKey::service(L"DorvanelBatchA");
    first.set_dword(L"Start", 3);
    first.set_text(L"Quote\"d", L"C:\\x \"y\"");
    first.set_raw(L"Bin", REG_BINARY, std::vector<std::uint8_t>(90, 0xAB));
    TestKey parameters(HKEY_LOCAL_MACHINE, first.subkey() + L"\\Parameters");
    parameters.set_text(L"ServiceDll", L"%SystemRoot%\\x.dll", REG_EXPAND_SZ);
    TestKey deeper(HKEY_LOCAL_MACHINE, first.subkey() + L"\\Parameters\\Deeper");
    deeper.set_dword(L"Level", 7);
    // A name that begins like the first one's: its sections are its own.
    TestKey longer = TestKey::service(L"DorvanelBatchAB");
    longer.set_dword(L"Start", 4);
    // Exported right after it, a key whose name holds a line break: its
    // section line is cut in two, and none of its lines belong to another.
    TestKey cut = TestKey::service(L"DorvanelBatchAC\rKey");
    cut.set_dword(L"Start", 2);
    cut.set_text(L"ImagePath", L"C:\\cut.exe");

    const std::vector<std::wstring> services = {L"DorvanelBatchA", L"DorvanelBatchAB", L"Spooler"};
    const std::vector<std::wstring> batch = export_service_backups(services, L"Start");
    ASSERT_EQ(batch.size(), services.size());
    for (size_t index = 0; index < services.size(); ++index) {
        SCOPED_TRACE(testing::PrintToString(services[index]));
        const std::wstring single = export_registry_backup(
            L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\" + services[index],
            L"Start");
        EXPECT_EQ(read_whole_file(batch[index]), read_whole_file(single))
            << "the batch file differs from a single export";
        EXPECT_EQ(name_stem(batch[index]), name_stem(single));
    }
    // Asked in other letter case, the file still holds the key's own lines.
    const std::vector<std::wstring> other_case =
        export_service_backups({L"dorvanelbatcha"}, L"Start");
    ASSERT_EQ(other_case.size(), 1u);
    EXPECT_EQ(read_whole_file(other_case[0]), read_whole_file(batch[0]));
}

TEST(ServiceBackups, AServiceWithoutAKeyStopsTheBatchAndNamesIt) {
    TemporaryProfile profile;
    const std::vector<std::wstring> services = {L"Spooler", L"DorvanelBatchMissing", L"PlugPlay"};
    try {
        export_service_backups(services, L"Start");
        FAIL() << "backed up a service that has no key";
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), L"The backup of DorvanelBatchMissing failed: " +
                                       std::wstring(UNVERIFIED_BACKUP_MESSAGE) +
                                       L"it holds no section "
                                       L"[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\"
                                       L"DorvanelBatchMissing]. The file was removed.");
    }
    EXPECT_TRUE(profile.backup_files().empty()) << "a batch that writes nothing leaves no backups: "
                                                << testing::PrintToString(profile.backup_files());
}

// Values the reg tool's export writes lossily, in a batch: each file holds
// every value of its key and of its subkeys with the key's own type and
// bytes, the ones a quoted line would change as hex(N): lines.
TEST(ServiceBackups, EachFileOfABatchHoldsTheKeysBytesExactly) {
    TemporaryProfile profile;
    const struct {
        const wchar_t* name;
        DWORD type;
        std::vector<std::uint8_t> bytes;
    } values[] = {
        {L"OddSz", REG_SZ, {'A', 0, 'B', 0, 'C', 0, 0}},
        {L"EmbNulSz", REG_SZ, {'A', 0, 0, 0, 'B', 0, 0, 0}},
        {L"EmptySz", REG_SZ, {}},
        {L"ShortQword", REG_QWORD, {1, 2, 3, 4, 5}},
        {L"MultiNoEnd", REG_MULTI_SZ, {'x', 0, 0, 0, 'y', 0}},
        {L"Start", REG_DWORD, {3, 0, 0, 0}},
    };
    TestKey first = TestKey::service(L"DorvanelBatchExactA");
    TestKey second = TestKey::service(L"DorvanelBatchExactB");
    TestKey parameters(HKEY_LOCAL_MACHINE, first.subkey() + L"\\Parameters");
    for (const auto& value : values) {
        first.set_raw(value.name, value.type, value.bytes);
        second.set_raw(value.name, value.type, value.bytes);
        parameters.set_raw(value.name, value.type, value.bytes);
    }
    const std::vector<std::wstring> files =
        export_service_backups({L"DorvanelBatchExactA", L"DorvanelBatchExactB"}, L"Start");
    ASSERT_EQ(files.size(), 2u);
    const RegFile file = parse_reg_file_bytes(read_whole_file(files[0]));
    const std::wstring sections[] = {first.path(), parameters.path()};
    for (const std::wstring& key : sections) {
        SCOPED_TRACE(testing::PrintToString(key));
        const RegFileSection* section = find_section(file, key);
        ASSERT_NE(section, nullptr) << "no section of the key";
        ASSERT_EQ(section->values.size(), std::size(values));
        for (const auto& value : values) {
            SCOPED_TRACE(testing::PrintToString(std::wstring(value.name)));
            const RegFileValue* held = find_value(*section, value.name);
            ASSERT_NE(held, nullptr);
            EXPECT_EQ(held->type, value.type);
            EXPECT_EQ(held->data, value.bytes) << "not held byte for byte";
        }
    }
    const RegFile other = parse_reg_file_bytes(read_whole_file(files[1]));
    ASSERT_EQ(other.sections.size(), 1u) << "another key's sections in the file";
    EXPECT_EQ(other.sections[0].key, second.path());
}

TEST(ServiceStates, OneQueryGivesWhatEachSingleQueryGives) {
    const std::vector<std::wstring> services = {
        L"Spooler", L"PLUGPLAY", L"RpcSs", L"winebus", L"DorvanelNoSuchService", L"Eventlog"};
    const std::vector<std::optional<DWORD>> states = query_service_states(services);
    ASSERT_EQ(states.size(), services.size());
    for (size_t index = 0; index < services.size(); ++index) {
        SCOPED_TRACE(testing::PrintToString(services[index]));
        EXPECT_EQ(states[index], query_service_state(services[index]));
    }
    EXPECT_FALSE(states[4].has_value());
    EXPECT_EQ(states[1], std::optional<DWORD>(SERVICE_RUNNING));
}

} // namespace
