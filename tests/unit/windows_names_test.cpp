// Windows' names of services: references resolved through a cache, a text
// that cannot be resolved shown as stored, and the search with both texts.
#include "memory_computer.h"

#include "core/change_plan.h"
#include "core/change_texts.h"
#include "core/windows_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

StoredValue text_value(const std::wstring& text) {
    StoredValue value{stored_type::sz, {}};
    for (wchar_t c : text) {
        value.bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        value.bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    value.bytes.insert(value.bytes.end(), {0, 0});
    return value;
}

const std::wstring SPOOLER_NAME = L"@%systemroot%\\system32\\spoolsv.exe,-1";
const std::wstring SPOOLER_TEXT = L"@%systemroot%\\system32\\spoolsv.exe,-2";
const std::wstring REGISTRY_NAME = L"@regsvc.dll,-1";
const std::wstring MISSING_NAME = L"@%SystemRoot%\\system32\\absent.dll,-7";

class WindowsNamesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        add(L"Spooler", SPOOLER_NAME, SPOOLER_TEXT, 2);
        add(L"RemoteRegistry", REGISTRY_NAME, L"@regsvc.dll,-2", 4);
        add(L"Gone", MISSING_NAME, L"", 3);
        add(L"Plain", L"Plain Service", L"Does plain things", 3);
        add(L"Twin", SPOOLER_NAME, L"", 3); // a second service pointing at the same string
        machine_.resolvable = {{SPOOLER_NAME, L"Print Spooler"},
                               {SPOOLER_TEXT, L"Loads files to memory for later printing"},
                               {REGISTRY_NAME, L"Remote Registry"},
                               {L"@regsvc.dll,-2", L"Enables remote users to modify registry"}};
    }
    void add(const std::wstring& key, const std::wstring& display, const std::wstring& text,
             std::uint32_t start) {
        machine_.set_dword(service_key_path(key), L"Start", start);
        machine_.set(service_key_path(key), L"DisplayName", text_value(display));
        if (!text.empty())
            machine_.set(service_key_path(key), L"Description", text_value(text));
    }
    std::vector<std::wstring> keys_found(const std::wstring& query, bool windows_names) {
        // Without the choice the listing holds no Windows' texts: only the
        // stored ones are matched.
        const std::optional<std::vector<ServiceMatch>> found =
            windows_names ? find_services_by_either_text(machine_, query, {})
                          : machine_.find_services(L"", {});
        std::vector<std::wstring> keys;
        for (const ServiceMatch& match : found.value())
            if (service_matches_either_text(match, query))
                keys.push_back(match.key);
        return keys;
    }
    MemoryComputer machine_;
};

TEST(IndirectKindTest, ReferencesAreToldFromPlainText) {
    const struct {
        std::wstring text;
        IndirectKind kind;
    } cases[] = {
        {L"@%SystemRoot%\\system32\\NetSetupSvc.dll,-3", IndirectKind::resource_file},
        {L"@regsvc.dll,-1", IndirectKind::resource_file},
        {L"@%windir%\\system32\\x.dll,-101;Kept for old tools", IndirectKind::resource_file},
        {L"@x.dll,5", IndirectKind::resource_file},
        {L"ms-resource:AppName", IndirectKind::shell},
        {L"MS-RESOURCE://Pkg/Resources/Name", IndirectKind::shell},
        {L"@{Microsoft.App_1.0_x64__8wekyb3d8bbwe?ms-resource://App/Name}", IndirectKind::shell},
        {L"Print Spooler", IndirectKind::none},
        {L"@home", IndirectKind::none},
        {L"@x.dll,-", IndirectKind::none},
        {L"@x.dll,-1a", IndirectKind::none},
        {L"@,-1", IndirectKind::none},
        {L"", IndirectKind::none},
    };
    for (const auto& test : cases)
        EXPECT_EQ(indirect_kind(test.text), test.kind) << test.text;
}

TEST_F(WindowsNamesTest, ReferencesResolveAndOneThatCannotIsShownAsStored) {
    const std::vector<WindowsNames> names =
        machine_.windows_names({{L"Spooler", SPOOLER_NAME, SPOOLER_TEXT},
                                {L"Gone", MISSING_NAME, MISSING_NAME},
                                {L"Plain", L"Plain Service", L"Does plain things"},
                                {L"RemoteRegistry", REGISTRY_NAME, L"@regsvc.dll,-2"}},
                               true);
    const std::vector<WindowsNames> expected = {
        {L"Print Spooler", L"Loads files to memory for later printing"},
        {MISSING_NAME, MISSING_NAME},
        {L"Plain Service", L"Does plain things"},
        {L"Remote Registry", L"Enables remote users to modify registry"}};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(machine_.resolutions.count(L"Plain Service"), 0u) << "plain text is never asked";
}

TEST_F(WindowsNamesTest, EachReferenceIsAskedOnceHoweverOftenItIsShown) {
    for (int round = 0; round < 3; ++round) {
        (void)find_services_by_either_text(machine_, L"", {});
        (void)windows_display_name(machine_, L"Twin");
    }
    EXPECT_EQ(machine_.resolutions[SPOOLER_NAME], 1u); // Spooler and Twin share it
    EXPECT_EQ(machine_.resolutions[MISSING_NAME], 1u); // a failure is remembered too
    EXPECT_EQ(machine_.resolutions[SPOOLER_TEXT], 1u);
    // One service's name, as Compare shows it: read, then resolved.
    EXPECT_EQ(windows_display_name(machine_, L"Twin"), L"Print Spooler");
    EXPECT_EQ(windows_display_name(machine_, L"Gone"), MISSING_NAME);
    EXPECT_EQ(windows_display_name(machine_, L"NoSuchService"), L"");
}

TEST_F(WindowsNamesTest, TheSearchFindsWindowsNamesOnlyWithTheChoiceOn) {
    const struct {
        std::wstring query; // folded, as the front ends pass it
        std::vector<std::wstring> with_choice;
        std::vector<std::wstring> without;
    } cases[] = {
        {L"print spooler", {L"Spooler", L"Twin"}, {}},
        {L"remote registry", {L"RemoteRegistry"}, {}},
        {L"later printing", {L"Spooler"}, {}},                             // Windows' description
        {L"spoolsv.exe,-1", {L"Spooler", L"Twin"}, {L"Spooler", L"Twin"}}, // stored text
        {L"absent.dll", {L"Gone"}, {L"Gone"}}, // not resolved: found as stored
        {L"plain", {L"Plain"}, {L"Plain"}},
        {L"spooler", {L"Spooler", L"Twin"}, {L"Spooler"}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(keys_found(test.query, true), test.with_choice) << test.query;
        EXPECT_EQ(keys_found(test.query, false), test.without) << test.query;
    }
}

TEST_F(WindowsNamesTest, ListedServicesTellWhetherTheyHoldReferences) {
    std::vector<ServiceMatch> all = machine_.find_services(L"", {}).value();
    EXPECT_TRUE(any_display_name_is_reference(all));
    std::erase_if(all, [](const ServiceMatch& m) { return m.key != L"Plain"; });
    EXPECT_FALSE(any_display_name_is_reference(all));
}

TEST_F(WindowsNamesTest, TheTableShowsWindowsNamesOnlyWithTheChoiceAndTheTipAlways) {
    std::vector<ServiceMatch> all = machine_.find_services(L"", {}).value();
    add_windows_names(machine_, all);
    const auto spooler = std::find_if(all.begin(), all.end(),
                                      [](const ServiceMatch& m) { return m.key == L"Spooler"; });
    const auto plain = std::find_if(all.begin(), all.end(),
                                    [](const ServiceMatch& m) { return m.key == L"Plain"; });
    ASSERT_TRUE(spooler != all.end() && plain != all.end());
    const struct {
        const ServiceMatch& match;
        bool choice;
        std::wstring cell;
        std::wstring tip;
    } cases[] = {
        {*spooler, false, SPOOLER_NAME,
         L"Print Spooler (Spooler)\r\n\r\nLoads files to memory for later printing"},
        {*spooler, true, L"Print Spooler", L"Loads files to memory for later printing"},
        {*plain, false, L"Plain Service", L"Does plain things"},
        {*plain, true, L"Plain Service", L"Does plain things"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(table_display(test.match, test.choice), test.cell) << test.match.key;
        EXPECT_EQ(tip_description(test.match, test.choice), test.tip) << test.match.key;
        if (!test.choice) // a row of stored texts, resolved when its tip shows
            EXPECT_EQ(tip_description_of(machine_, test.match.key, test.match.display,
                                         test.match.description),
                      test.tip)
                << test.match.key;
    }
}

TEST_F(WindowsNamesTest, TheGuardsBoxNamesTheServiceAsWindowsDoes) {
    machine_.warnings[L"Spooler"] = {L"Windows needs it."};
    machine_.warnings[L"Gone"] = {L"Windows needs it."};
    ScriptedFrontEnd person;
    person.answers = {false};
    ChangeRunner runner(machine_, person);
    (void)runner.run(
        set_start_plan({L"Spooler", L"Gone"}, WholeNumber::from_unsigned(4), std::nullopt));
    ASSERT_FALSE(person.questions.empty());
    const std::wstring& text = person.questions.front().text;
    EXPECT_NE(text.find(L"Print Spooler (Spooler)"), std::wstring::npos) << text;
    EXPECT_NE(text.find(MISSING_NAME + L" (Gone)"), std::wstring::npos) << text;
    EXPECT_EQ(text.find(SPOOLER_NAME), std::wstring::npos) << text;
}

// A batch's confirmation names a service whose display name is a reference as
// Windows does; a plain display name, or one no text resolves, leaves the key.
TEST_F(WindowsNamesTest, TheBatchConfirmationNamesReferencedServicesAsWindowsDoes) {
    ScriptedFrontEnd person;
    person.answers = {false};
    ChangeRunner runner(machine_, person);
    (void)runner.run(set_start_plan({L"Spooler", L"RemoteRegistry", L"Gone", L"Plain"},
                                    WholeNumber::from_unsigned(4), std::nullopt));
    ASSERT_EQ(person.questions.size(), 1u);
    EXPECT_EQ(person.questions.front().text,
              L"This will set the Start value of 3 services:\n\n"
              L"Print Spooler (Spooler): 2 - Automatic -> 4 - Disabled\n"
              L"Gone: 3 - Manual -> 4 - Disabled\n"
              L"Plain: 3 - Manual -> 4 - Disabled\n"
              L"\n1 service already Disabled is left alone.\n\nContinue?");
}

} // namespace
