// The console gives Windows' names, as Get-Service does, of services whose
// DisplayName and Description are references into the stand-in DLLs.
#include "support/console_program.h"
#include "support/json_reader.h"
#include "support/registry_fixture.h"
#include "support/windows_texts.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>

namespace {

const std::wstring UPDATE_REFERENCE = L"@%systemroot%\\system32\\wuaueng.dll,-105";

class WindowsNamesConsole : public testing::Test {
  protected:
    void SetUp() override {
        install_windows_text_stand_ins();
        update_.set_dword(L"Start", 3);
        update_.set_text(L"DisplayName", UPDATE_REFERENCE);
        update_.set_text(L"Description", L"@%systemroot%\\system32\\wuaueng.dll,-106");
        plain_.set_dword(L"Start", 3);
        plain_.set_text(L"DisplayName", L"DvnNames plain update helper");
    }
    // The listed object of the service; nothing when the list leaves it out.
    static std::optional<JsonValue> listed(const std::wstring& query, const std::wstring& key) {
        const ConsoleRun run = run_console_program({L"list", query, L"--format", L"json"});
        EXPECT_EQ(run.exit_code, 0u) << run.err;
        const JsonValue services = parse_json(run.out); // kept: the loop reads into it
        for (const JsonValue& service : services.array())
            if (service[L"Name"].text() == key)
                return service;
        return std::nullopt;
    }

    TestKey update_ = TestKey::service(L"DvnNamesUpdate");
    TestKey plain_ = TestKey::service(L"DvnNamesPlain");
};

TEST_F(WindowsNamesConsole, ListFindsAndShowsWindowsNamesAndKeepsTheStoredOne) {
    const std::optional<JsonValue> update = listed(L"windows update", L"DvnNamesUpdate");
    ASSERT_TRUE(update) << "found by Windows' name";
    EXPECT_EQ((*update)[L"DisplayName"].text(), L"Windows Update");
    EXPECT_EQ((*update)[L"DisplayNameStored"].text(), UPDATE_REFERENCE);
    EXPECT_EQ((*update)[L"Description"].text().substr(0, 34),
              L"Enables the detection, download, a");
    EXPECT_TRUE(listed(L"wuaueng.dll,-105", L"DvnNamesUpdate")) << "and by the stored text";

    // A plain name has no second one.
    const std::optional<JsonValue> plain = listed(L"dvnnames plain", L"DvnNamesPlain");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->members().count(L"DisplayNameStored"), 0u);

    const ConsoleRun text = run_console_program({L"list", L"windows update"});
    EXPECT_NE(text.out.find("Windows Update"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("wuaueng.dll"), std::string::npos) << text.out;
    const ConsoleRun details = run_console_program({L"get-service", L"DvnNamesUpdate"});
    EXPECT_NE(details.out.find("Windows Update"), std::string::npos) << details.out;
    EXPECT_EQ(details.out.find("wuaueng.dll"), std::string::npos) << details.out;
}

} // namespace
