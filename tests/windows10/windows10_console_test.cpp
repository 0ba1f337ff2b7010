// The console program on Windows 10's own services key, as a script runs it:
// every service listed, one service's whole story, a batch with verified
// backups, and a saved file applied back.
#include "support/registry_fixture.h"
#include "support/console_program.h"
#include "support/json_reader.h"
#include "support/windows_texts.h"
#include "windows10/windows10_keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

std::vector<std::wstring> texts_of(const JsonValue& array) {
    std::vector<std::wstring> texts;
    for (const JsonValue& item : array.array())
        texts.push_back(item.text());
    return texts;
}

} // namespace

TEST(Windows10Console, ListAndGetServiceReadEveryServiceAsWindowsStoresIt) {
    ConsoleRun run = run_console_program({L"list", L"--format", L"json"});
    ASSERT_EQ(run.exit_code, 0u) << run.err;
    std::map<std::wstring, JsonValue> listed;
    const JsonValue all = parse_json(run.out);
    for (const JsonValue& service : all.array())
        listed[service[L"Name"].text()] = service;
    for (const std::wstring& service : fixture_services()) {
        ASSERT_TRUE(listed.count(service)) << testing::PrintToString(service);
        const JsonValue& entry = listed[service];
        // Windows' own DLLs are not here: a reference that does not resolve
        // stays as stored, and one a stand-in resolves is kept beside its text.
        const bool resolved = entry.members().count(L"DisplayNameStored") != 0;
        EXPECT_EQ(entry[resolved ? L"DisplayNameStored" : L"DisplayName"].text(),
                  stored_text(service, L"DisplayName").value_or(L""))
            << testing::PrintToString(service);
        const std::optional<DWORD> start = stored_dword(service, L"Start");
        ASSERT_TRUE(start.has_value()) << testing::PrintToString(service);
        EXPECT_EQ(entry[L"Start"].number(), *start) << testing::PrintToString(service);
    }

    ConsoleRun story = run_console_program({L"get-service", L"wuauserv", L"--format", L"json"});
    ASSERT_EQ(story.exit_code, 0u) << story.err;
    const JsonValue value = parse_json(story.out);
    EXPECT_EQ(value[L"Name"].text(), L"wuauserv");
    EXPECT_EQ(value[L"BinaryPathName"].text(),
              stored_text(L"wuauserv", L"ImagePath").value_or(L"(none)"));
    EXPECT_EQ(texts_of(value[L"ServicesDependedOn"]), std::vector<std::wstring>{L"rpcss"});
    const std::vector<std::wstring> privileges =
        stored_multi_text(L"wuauserv", L"RequiredPrivileges");
    ASSERT_EQ(privileges.size(), 8u); // as Windows 10 ships wuauserv
    EXPECT_EQ(texts_of(value[L"RequiredPrivileges"]), privileges);
    EXPECT_TRUE(std::get<bool>(value[L"TriggerStart"].data));
}

TEST(Windows10Console, ABatchIsBackedUpWrittenAndAppliedBackFromASavedFile) {
    const std::vector<std::wstring> batch = {L"TabletInputService", L"SensrSvc", L"KtmRm"};
    const std::filesystem::path folder = empty_temporary_folder(L"dorvanel-windows10-batch");
    const std::wstring saved = (folder / L"before.reg").wstring();
    std::vector<std::wstring> save = {L"save", saved};
    save.insert(save.end(), batch.begin(), batch.end());
    ConsoleRun saving = run_console_program(save);
    ASSERT_EQ(saving.exit_code, 0u) << saving.err;
    std::map<std::wstring, KeyTree> before;
    for (const std::wstring& service : batch)
        before[service] = read_key_tree(SERVICES_SUBKEY + L"\\" + service);

    std::vector<std::wstring> set = {L"set-start"};
    set.insert(set.end(), batch.begin(), batch.end());
    for (const wchar_t* option : {L"--to", L"disabled", L"--yes", L"--backup-dir"})
        set.push_back(option);
    set.push_back((folder / L"backups").wstring());
    ConsoleRun setting = run_console_program(set);
    ASSERT_EQ(setting.exit_code, 0u) << setting.out << setting.err;
    size_t backups = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / L"backups"))
        backups += entry.path().extension() == L".reg" &&
                   !entry.path().filename().wstring().starts_with(L"StartTypes_");
    EXPECT_EQ(backups, batch.size());
    for (const std::wstring& service : batch)
        EXPECT_EQ(stored_dword(service, L"Start"), 4u) << service;

    ConsoleRun compare = run_console_program({L"compare", saved});
    EXPECT_EQ(compare.exit_code, 1u) << compare.out << compare.err;
    ConsoleRun apply = run_console_program(
        {L"apply", saved, L"--yes", L"--backup-dir", (folder / L"backups").wstring()});
    ASSERT_EQ(apply.exit_code, 0u) << apply.out << apply.err;
    for (const std::wstring& service : batch)
        EXPECT_EQ(read_key_tree(SERVICES_SUBKEY + L"\\" + service), before[service]) << service;
    EXPECT_EQ(run_console_program({L"compare", saved}).exit_code, 0u);
    std::filesystem::remove_all(folder);
}

// With stand-ins for three of Windows' DLLs, `list` finds a service by
// Windows' name and gives both texts.
TEST(Windows10Console, ListFindsWindowsNamesAndKeepsTheStoredText) {
    install_windows_text_stand_ins();
    struct Case {
        std::wstring query;
        std::wstring service;
        std::wstring name;
    };
    const Case cases[] = {
        {L"print spooler", L"Spooler", L"Print Spooler"},
        {L"Windows Update", L"wuauserv", L"Windows Update"},
        {L"remote registry", L"RemoteRegistry", L"Remote Registry"},
    };
    for (const Case& item : cases) {
        ConsoleRun run = run_console_program({L"list", item.query, L"--format", L"json"});
        ASSERT_EQ(run.exit_code, 0u) << run.err;
        const JsonValue found = parse_json(run.out);
        ASSERT_EQ(found.array().size(), 1u) << run.out;
        EXPECT_EQ(found.array()[0][L"Name"].text(), item.service);
        EXPECT_EQ(found.array()[0][L"DisplayName"].text(), item.name);
        EXPECT_EQ(found.array()[0][L"DisplayNameStored"].text(),
                  stored_text(item.service, L"DisplayName").value_or(L""));
    }
}
