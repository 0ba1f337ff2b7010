// The console program as scripts run it: a separate process with redirected
// input and output, checked by its bytes and its exit code.
#include "support/console_program.h"
#include "support/json_reader.h"
#include "support/registered_service.h"
#include "support/registry_fixture.h"
#include "support/service_story.h"
#include "support/triggered_service.h"

#include "core/security_template.h"
#include "core/start_type_file.h"

#include <app_config.h>
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <optional>
#include <cwctype>

namespace {

const std::wstring PROBE = L"DorvanelConsoleProbe";
// Everything JSON and CSV must escape or carry: quotes, a comma, a backslash,
// a tab, letters beyond ASCII and a lone surrogate.
const std::wstring PROBE_DISPLAY = L"Probe \"quoted\", back\\slash\ttab \u00E9\u4E2D" +
                                   std::wstring(1, static_cast<wchar_t>(0xD800)) + L" end";
const std::wstring PROBE_QUERY = L"console probe marker";

std::string file_bytes(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

class ConsoleProgram : public testing::Test {
  protected:
    ConsoleProgram() : service_(TestKey::service(PROBE)) {
        service_.set_text(L"DisplayName", PROBE_DISPLAY);
        service_.set_text(L"Description", L"A " + PROBE_QUERY + L" for the console tests");
        service_.set_text(L"ImagePath", L"C:\\probe\\probe.exe", REG_EXPAND_SZ);
        service_.set_dword(L"Start", 3);
    }
    std::wstring probe_path() const { return service_.path(); }

    TestKey service_;
};

TEST_F(ConsoleProgram, ListsTheMatchingServicesInEachFormat) {
    ConsoleRun json = run_console_program({L"list", PROBE_QUERY, L"--format", L"json"});
    ASSERT_EQ(json.exit_code, 0u) << json.err;
    JsonValue listed = parse_json(json.out);
    ASSERT_EQ(listed.array().size(), 1u) << json.out;
    const JsonValue& probe = listed.array()[0];
    EXPECT_EQ(probe[L"Name"].text(), PROBE);
    EXPECT_EQ(probe[L"DisplayName"].text(), PROBE_DISPLAY);
    EXPECT_EQ(probe[L"Start"].number(), 3);
    EXPECT_EQ(probe[L"StartType"].text(), L"Manual");
    EXPECT_EQ(probe[L"StartTypeLabel"].text(), L"Manual");
    EXPECT_TRUE(probe[L"Status"].is_null()) << "the SCM does not know a bare registry key";
    EXPECT_TRUE(probe[L"StartInEffect"].is_null());
    EXPECT_EQ(probe[L"BinaryPathName"].text(), L"C:\\probe\\probe.exe");

    // Redirected output is UTF-8, a CSV file's bytes with the byte-order mark
    // and the window's headings first; CSV cannot carry a lone surrogate,
    // which becomes U+FFFD there.
    ConsoleRun csv = run_console_program({L"list", PROBE_QUERY, L"--format", L"csv"});
    ASSERT_EQ(csv.exit_code, 0u) << csv.err;
    EXPECT_EQ(csv.out, "\xEF\xBB\xBFRegistry Key,Display Name,Current Start,ImagePath,Status,"
                       "Description,Start,Start Type,Delayed,Triggers,In Effect\r\n"
                       "DorvanelConsoleProbe,\"Probe \"\"quoted\"\", back\\slash\ttab "
                       "\xC3\xA9\xE4\xB8\xAD\xEF\xBF\xBD end\",3 - Manual,C:\\probe\\probe.exe,,"
                       "A console probe marker for the console tests,3,Manual,false,false,\r\n");

    ConsoleRun text = run_console_program({L"list", PROBE_QUERY});
    ASSERT_EQ(text.exit_code, 0u) << text.err;
    EXPECT_NE(text.out.find("DorvanelConsoleProbe  3 - Manual  -"), std::string::npos) << text.out;
    EXPECT_TRUE(text.err.empty()) << text.err;
}

// list's --start-type and --status: the window's View > Show rule on the
// services the query finds. The probe is a bare key (Manual, unknown to the
// Service Control Manager: neither running nor stopped); the registered
// service is Manual too, and stopped until it is started.
TEST_F(ConsoleProgram, ListKeepsTheServicesOfTheStartTypeAndStatusAsked) {
    const std::wstring name = L"DorvanelConsoleFilter";
    RegisteredService registered(name);
    const std::wstring description = L"A " + PROBE_QUERY;
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE,
                              (L"SYSTEM\\CurrentControlSet\\Services\\" + name).c_str(),
                              L"Description", REG_SZ, description.c_str(),
                              static_cast<DWORD>((description.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    auto listed_keys = [](std::vector<std::wstring> options) {
        std::vector<std::wstring> words = {L"list", PROBE_QUERY, L"--format", L"json"};
        words.insert(words.end(), options.begin(), options.end());
        ConsoleRun run = run_console_program(words);
        EXPECT_EQ(run.exit_code, 0u) << run.err;
        std::vector<std::wstring> keys;
        const JsonValue rows = parse_json(run.out);
        for (const JsonValue& row : rows.array())
            keys.push_back(row[L"Name"].text());
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    using Keys = std::vector<std::wstring>;
    EXPECT_EQ(listed_keys({}), (Keys{name, PROBE}));
    EXPECT_EQ(listed_keys({L"--start-type", L"manual"}), (Keys{name, PROBE}));
    EXPECT_EQ(listed_keys({L"--start-type", L"automatic"}), Keys{});
    EXPECT_EQ(listed_keys({L"--status", L"stopped"}), Keys{name});
    EXPECT_EQ(listed_keys({L"--status", L"running"}), Keys{});
    EXPECT_EQ(listed_keys({L"--start-type=Manual", L"--status=stopped"}), Keys{name});
    EXPECT_EQ(listed_keys({L"--start-type", L"disabled", L"--status", L"stopped"}), Keys{});

    service_.set_dword(L"Start", 1);
    EXPECT_EQ(listed_keys({L"--start-type", L"boot-system"}), Keys{PROBE});

    // PowerShell's states: none of these services is paused.
    EXPECT_EQ(listed_keys({L"--status", L"Paused"}), Keys{});
    ConsoleRun wrong = run_console_program({L"list", L"--status", L"sleeping"});
    EXPECT_EQ(wrong.exit_code, 2u);
    EXPECT_NE(wrong.err.find("unknown status \"sleeping\""), std::string::npos) << wrong.err;
    // A PowerShell habit that is no option here is wrong usage, not a search.
    ConsoleRun what_if = run_console_program({L"list", L"-WhatIf"});
    EXPECT_EQ(what_if.exit_code, 2u);
    EXPECT_NE(what_if.err.find("list has no option -WhatIf"), std::string::npos) << what_if.err;
}

TEST_F(ConsoleProgram, GetShowsAValueWithItsTypeAsTheRegistryNamesIt) {
    ConsoleRun text = run_console_program({L"get", probe_path(), L"Start"});
    EXPECT_EQ(text.exit_code, 0u) << text.err;
    EXPECT_EQ(text.out, "3 - Manual (REG_DWORD)\n");

    ConsoleRun json = run_console_program({L"get", probe_path(), L"DisplayName", L"--format=json"});
    ASSERT_EQ(json.exit_code, 0u) << json.err;
    JsonValue value = parse_json(json.out);
    EXPECT_EQ(value[L"Data"].text(), PROBE_DISPLAY);
    EXPECT_EQ(value[L"TypeNumber"].number(), REG_SZ);
    EXPECT_EQ(value[L"Type"].text(), L"REG_SZ");
}

std::vector<std::wstring> texts_of(const JsonValue& array) {
    std::vector<std::wstring> texts;
    for (const JsonValue& element : array.array())
        texts.push_back(element.text());
    return texts;
}

// get-service tells every fact of a seeded service, named as Get-Service and
// Win32_Service name them; text gives one "Label: value" line each.
TEST_F(ConsoleProgram, GetServiceTellsTheWholeStoryOfAService) {
    const ServiceStory story;
    ConsoleRun json =
        run_console_program({L"get-service", ServiceStory::MAIN, L"--format", L"json"});
    ASSERT_EQ(json.exit_code, 0u) << json.err;
    const JsonValue value = parse_json(json.out);
    EXPECT_EQ(value[L"Name"].text(), ServiceStory::MAIN);
    EXPECT_EQ(value[L"DisplayName"].text(), ServiceStory::DISPLAY);
    EXPECT_EQ(value[L"Description"].text(), ServiceStory::DESCRIPTION);
    EXPECT_EQ(value[L"BinaryPathName"].text(), ServiceStory::IMAGE);
    EXPECT_EQ(value[L"UserName"].text(), ServiceStory::ACCOUNT);
    EXPECT_EQ(value[L"StartType"].text(), L"Automatic");
    EXPECT_EQ(value[L"Start"].number(), 2);
    EXPECT_TRUE(std::get<bool>(value[L"DelayedAutoStart"].data));
    EXPECT_FALSE(std::get<bool>(value[L"TriggerStart"].data));
    EXPECT_EQ(value[L"StartTypeLabel"].text(), L"Automatic (Delayed Start)");
    EXPECT_TRUE(value[L"Status"].is_null()); // the manager does not know a key made by hand
    EXPECT_TRUE(value[L"ProcessId"].is_null());
    // ServiceType is .NET's flag names: 0x50's per-user bit (64) has none,
    // so the whole type is its digits, as .NET writes it; the number moved
    // to ServiceTypeValue.
    EXPECT_EQ(value[L"ServiceTypeValue"].number(), ServiceStory::TYPE);
    EXPECT_EQ(value[L"ServiceType"].text(), L"80");
    EXPECT_EQ(value[L"StartupType"].text(), L"AutomaticDelayedStart");
    EXPECT_EQ(value[L"MachineName"].text(), L".");
    EXPECT_EQ(value[L"PerUserService"].text(), L"Template");
    EXPECT_EQ(value[L"Group"].text(), ServiceStory::GROUP);
    EXPECT_EQ(texts_of(value[L"ServicesDependedOn"]),
              std::vector<std::wstring>{ServiceStory::BASE});
    const JsonArray& groups = value[L"GroupsDependedOn"].array();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0][L"Name"].text(), ServiceStory::BASE_GROUP);
    EXPECT_EQ(texts_of(groups[0][L"Members"]), std::vector<std::wstring>{ServiceStory::BASE});
    EXPECT_EQ(texts_of(value[L"DependentServices"]),
              std::vector<std::wstring>{ServiceStory::SIBLING});
    EXPECT_EQ(texts_of(value[L"DependentServicesThroughGroup"]),
              std::vector<std::wstring>{ServiceStory::BY_GROUP});
    const JsonValue& failure = value[L"FailureActions"];
    EXPECT_EQ(failure[L"ResetPeriod"].number(), ServiceStory::RESET_SECONDS);
    const JsonArray& actions = failure[L"Actions"].array();
    ASSERT_EQ(actions.size(), 3u);
    for (size_t index = 0; index < actions.size(); ++index) {
        EXPECT_EQ(actions[index][L"Type"].number(), ServiceStory::ACTIONS[index][0]);
        EXPECT_EQ(actions[index][L"DelayMilliseconds"].number(), ServiceStory::ACTIONS[index][1]);
    }
    EXPECT_EQ(actions[0][L"Action"].text(), L"Restart the Service");
    EXPECT_EQ(actions[2][L"Action"].text(), L"Take No Action");
    EXPECT_EQ(value[L"FailureCommand"].text(), ServiceStory::COMMAND);
    EXPECT_EQ(value[L"ServiceSidType"].number(), 3);
    EXPECT_EQ(value[L"ServiceSidTypeName"].text(), L"Restricted");
    EXPECT_EQ(texts_of(value[L"RequiredPrivileges"]), ServiceStory::PRIVILEGES);
    EXPECT_EQ(value[L"LaunchProtected"].number(), 0);
    EXPECT_EQ(value[L"LaunchProtectedName"].text(), L"None");

    ConsoleRun text = run_console_program({L"get-service", ServiceStory::MAIN});
    ASSERT_EQ(text.exit_code, 0u) << text.err;
    for (const std::string line :
         {"Service name: DorvanelStoryMain\n", "Startup type: Automatic (Delayed Start)\n",
          "Dependents: DorvanelStorySibling\n",
          "Dependents through its group: DorvanelStoryByGroup\n",
          "Second failure: Restart the Service after 120 seconds\n",
          "Service type: 0x00000050: own process, per-user template (USER_SERVICE)\n"})
        EXPECT_NE(text.out.find(line), std::string::npos) << line << text.out;

    ConsoleRun missing = run_console_program({L"get-service", L"DorvanelNoSuchService"});
    EXPECT_EQ(missing.exit_code, 4u);
    EXPECT_TRUE(missing.out.empty()) << missing.out;
    EXPECT_NE(missing.err.find("There is no service named \"DorvanelNoSuchService\""),
              std::string::npos)
        << missing.err;
    for (const std::vector<std::wstring>& wrong :
         {std::vector<std::wstring>{L"get-service"},
          std::vector<std::wstring>{L"get-service", L"A", L"B"},
          std::vector<std::wstring>{L"get-service", ServiceStory::MAIN, L"--format", L"csv"}})
        EXPECT_EQ(run_console_program(wrong).exit_code, 2u) << utf8(wrong.back());
}

// A service whose key holds TriggerInfo subkeys copied from Windows 10's own
// keys: get-service lists each trigger, in text as Properties does and in
// JSON with each number beside its name.
TEST_F(ConsoleProgram, GetServiceListsEachTrigger) {
    const TriggeredService triggered;
    ConsoleRun text = run_console_program({L"get-service", TriggeredService::NAME});
    ASSERT_EQ(text.exit_code, 0u) << text.err;
    std::string lines;
    for (const auto& [label, value] : TriggeredService::ROWS)
        lines += utf8(label + L": " + value) + "\n";
    EXPECT_TRUE(text.out.ends_with("\nProtection: Not set\n" + lines)) << text.out;

    ConsoleRun json =
        run_console_program({L"get-service", TriggeredService::NAME, L"--format", L"json"});
    ASSERT_EQ(json.exit_code, 0u) << json.err;
    const JsonValue value = parse_json(json.out);
    EXPECT_TRUE(std::get<bool>(value[L"TriggerStart"].data));
    EXPECT_FALSE(std::get<bool>(value[L"TriggersUnreadable"].data));
    const JsonArray& triggers = value[L"Triggers"].array();
    ASSERT_EQ(triggers.size(), 3u);
    struct Expected {
        double type;
        const wchar_t* type_name;
        double action;
        const wchar_t* subtype;
        const wchar_t* subtype_name; // nullptr: null
        size_t items;
    };
    const Expected expected[] = {
        {4, L"Firewall port event", 1, L"{b7569e07-8421-4ee0-ad10-86915afdad09}",
         L"FIREWALL_PORT_OPEN_GUID", 1},
        {2, L"IP address availability", 2, L"{cc4ba62a-162e-4648-847a-b6bdf993e335}",
         L"NETWORK_MANAGER_LAST_IP_ADDRESS_REMOVAL_GUID", 0},
        {7, L"Custom system state change", 1, L"{2d7a2816-0c5e-45fc-9ce7-570e5ecde9c9}", nullptr,
         1},
    };
    for (size_t index = 0; index < 3; ++index) {
        const JsonValue& trigger = triggers[index];
        const Expected& want = expected[index];
        EXPECT_EQ(trigger[L"Type"].number(), want.type) << index;
        EXPECT_EQ(trigger[L"TypeName"].text(), want.type_name) << index;
        EXPECT_EQ(trigger[L"Action"].number(), want.action) << index;
        EXPECT_EQ(trigger[L"Subtype"].text(), want.subtype) << index;
        if (want.subtype_name)
            EXPECT_EQ(trigger[L"SubtypeName"].text(), want.subtype_name) << index;
        else
            EXPECT_TRUE(trigger[L"SubtypeName"].is_null()) << index;
        EXPECT_EQ(trigger[L"DataItems"].array().size(), want.items) << index;
    }
    const JsonValue& strings = triggers[0][L"DataItems"].array()[0];
    EXPECT_EQ(strings[L"DataTypeName"].text(), L"String");
    EXPECT_EQ(texts_of(strings[L"Strings"]), (std::vector<std::wstring>{L"5355", L"UDP"}));
    const JsonValue& binary = triggers[2][L"DataItems"].array()[0];
    EXPECT_EQ(binary[L"DataType"].number(), 1);
    EXPECT_EQ(binary[L"Hex"].text(), L"7530BCA32B188341");
}

bool is_pascal_case(const std::wstring& name) {
    return !name.empty() && std::iswupper(name.front()) &&
           std::all_of(name.begin(), name.end(), [](wchar_t c) { return std::iswalnum(c); });
}

// Every name in a JSON text, at any depth, is PascalCase.
void expect_pascal_case_names(const JsonValue& value) {
    if (std::holds_alternative<std::shared_ptr<JsonMembers>>(value.data)) {
        for (const auto& [name, member] : value.members()) {
            EXPECT_TRUE(is_pascal_case(name)) << utf8(name);
            expect_pascal_case_names(member);
        }
    } else if (std::holds_alternative<std::shared_ptr<JsonArray>>(value.data)) {
        for (const JsonValue& element : value.array())
            expect_pascal_case_names(element);
    }
}

// What a PowerShell script reads: `list` like Get-Service's objects, enums as
// their names; `get` with the registry's own type names.
TEST_F(ConsoleProgram, JsonSpeaksPowerShellsAndTheRegistrysWords) {
    ConsoleRun all = run_console_program({L"list", L"--format", L"json"});
    ASSERT_EQ(all.exit_code, 0u) << all.err;
    const JsonValue listed = parse_json(all.out);
    expect_pascal_case_names(listed);
    const std::vector<std::wstring> statuses = {L"Stopped", L"StartPending",    L"StopPending",
                                                L"Running", L"ContinuePending", L"PausePending",
                                                L"Paused"};
    const std::vector<std::wstring> modes = {L"Boot", L"System", L"Automatic", L"Manual",
                                             L"Disabled"};
    size_t known_to_the_manager = 0;
    for (const JsonValue& service : listed.array()) {
        SCOPED_TRACE(utf8(service[L"Name"].text()));
        for (const wchar_t* name : {L"DisplayName", L"BinaryPathName", L"Description"})
            EXPECT_NO_THROW(service[name].text()) << utf8(name);
        EXPECT_NO_THROW(std::get<bool>(service[L"DelayedAutoStart"].data));
        EXPECT_NO_THROW(std::get<bool>(service[L"TriggerStart"].data));
        if (!service[L"Status"].is_null()) {
            ++known_to_the_manager;
            EXPECT_NE(std::find(statuses.begin(), statuses.end(), service[L"Status"].text()),
                      statuses.end())
                << utf8(service[L"Status"].text());
        }
        if (!service[L"Start"].is_null() && service[L"Start"].number() <= 4)
            EXPECT_EQ(service[L"StartType"].text(),
                      modes[static_cast<size_t>(service[L"Start"].number())]);
    }
    EXPECT_GT(known_to_the_manager, 0u) << "the prefix's own services have a status";

    const JsonValue probe =
        parse_json(run_console_program({L"list", PROBE_QUERY, L"--format", L"json"}).out)
            .array()
            .at(0);
    EXPECT_EQ(probe[L"Description"].text(), L"A " + PROBE_QUERY + L" for the console tests");

    const std::pair<std::wstring, std::wstring> values[] = {
        {L"DisplayName", L"REG_SZ"}, {L"ImagePath", L"REG_EXPAND_SZ"}, {L"Start", L"REG_DWORD"}};
    for (const auto& [name, type] : values) {
        ConsoleRun got = run_console_program({L"get", probe_path(), name, L"--format", L"json"});
        ASSERT_EQ(got.exit_code, 0u) << got.err;
        const JsonValue value = parse_json(got.out);
        expect_pascal_case_names(value);
        EXPECT_EQ(value[L"Type"].text(), type);
        EXPECT_EQ(value[L"Name"].text(), name);
        EXPECT_EQ(value[L"Path"].text(), probe_path());
        EXPECT_NE(value[L"Shown"].text().find(L"(" + type + L")"), std::wstring::npos);
    }
    ConsoleRun text = run_console_program({L"get", probe_path(), L"ImagePath"});
    EXPECT_EQ(text.out, "C:\\probe\\probe.exe (REG_EXPAND_SZ)\n");
}

TEST_F(ConsoleProgram, ExitCodesAndMessages) {
    struct Case {
        std::vector<std::wstring> arguments;
        unsigned long exit_code;
        std::string out_part; // in standard output ("" for none expected)
        std::string err_part; // in standard error ("" for none expected)
    };
    const std::wstring version = std::to_wstring(DORVANEL_VERSION_MAJOR) + L"." +
                                 std::to_wstring(DORVANEL_VERSION_MINOR) + L"." +
                                 std::to_wstring(DORVANEL_VERSION_PATCH);
    const Case cases[] = {
        {{L"--version"}, 0, "dorvanel " + utf8(version) + "\n", ""},
        {{L"--help"}, 0, "  5  partly done", ""},
        {{}, 0, "Usage: dorvanel COMMAND", ""}, // a bare dorvanel asks for help
        {{L"compare", L"--help"}, 0, "Usage: dorvanel compare FILE", ""},
        {{L"compare", L"--help"}, 0, "  1  differences found\n  2  wrong usage\n  4  failed", ""},
        {{L"set-start", L"--help"}, 0, "Example:\n  dorvanel set-start RemoteRegistry", ""},
        // A path without a root and a VALUE that is not a number are wrong usage.
        {{L"get", L"Spooler", L"Start"}, 2, "", "dorvanel: \"Spooler\" is not a registry path\n"},
        {{L"set-dword", probe_path(), L"Start", L"-1", L"--yes"},
         2,
         "",
         "dorvanel: VALUE \"-1\" is not a DWORD number\n"},
        {{L"set-dword", probe_path(), L"Start", L"abc 9 def", L"--yes", L"--no-backup"},
         2,
         "",
         "VALUE \"abc 9 def\" is not a DWORD number"},
        {{L"frobnicate"}, 2, "", "dorvanel: unknown command \"frobnicate\"\nRun 'dorvanel --help'"},
        {{L"list", L"--yes"}, 2, "", "list has no option --yes"},
        {{L"set-start", PROBE, L"--to", L"often"}, 2, "", "unknown start type \"often\""},
        {{L"get", probe_path(), L"NoSuchValue"}, 4, "", "has no value named \"NoSuchValue\""},
        {{L"compare", L"C:\\no\\such\\file.reg"}, 4, "", "Could not read C:\\no\\such\\file.reg"},
        {{L"save", L"C:\\no\\such\\folder\\x.reg", PROBE}, 4, "", "Could not write"},
    };
    for (const Case& item : cases) {
        ConsoleRun run = run_console_program(item.arguments);
        SCOPED_TRACE(item.arguments.empty() ? "(no arguments)" : utf8(item.arguments.front()));
        EXPECT_EQ(run.exit_code, item.exit_code) << run.out << run.err;
        EXPECT_EQ(service_.dword_value(L"Start"), 3u) << "written";
        if (item.out_part.empty())
            EXPECT_TRUE(run.out.empty()) << run.out;
        else
            EXPECT_NE(run.out.find(item.out_part), std::string::npos) << run.out;
        if (item.err_part.empty())
            EXPECT_TRUE(run.err.empty()) << run.err;
        else
            EXPECT_NE(run.err.find(item.err_part), std::string::npos) << run.err;
    }
}

TEST_F(ConsoleProgram, ASavedTemplateReadsBackThroughCompare) {
    const std::filesystem::path folder = empty_temporary_folder(L"dorvanel-console-template");
    const std::wstring file = (folder / L"baseline.inf").wstring();
    ConsoleRun save = run_console_program({L"save", file, PROBE});
    ASSERT_EQ(save.exit_code, 0u) << save.err;
    EXPECT_EQ(file_bytes(file).substr(0, 2), "\xFF\xFE");

    ConsoleRun same = run_console_program({L"compare", file});
    EXPECT_EQ(same.exit_code, 0u) << same.err;
    EXPECT_EQ(same.out, "No differences.\n");

    service_.set_dword(L"Start", 4);
    ConsoleRun differs = run_console_program({L"compare", file, L"--format", L"json"});
    EXPECT_EQ(differs.exit_code, 1u) << differs.err;
    JsonValue report = parse_json(differs.out);
    ASSERT_EQ(report[L"Differences"].array().size(), 1u);
    const JsonValue& difference = report[L"Differences"].array()[0];
    EXPECT_EQ(difference[L"Name"].text(), PROBE);
    EXPECT_EQ(difference[L"Now"][L"Start"].number(), 4);
    EXPECT_EQ(difference[L"Now"][L"StartType"].text(), L"Disabled");
    EXPECT_EQ(difference[L"InFile"][L"Start"].number(), 3);

    // A delayed automatic start has no place in a template: refused, no file.
    service_.set_dword(L"Start", 2);
    service_.set_dword(L"DelayedAutostart", 1);
    const std::wstring refused = (folder / L"refused.inf").wstring();
    ConsoleRun delayed = run_console_program({L"save", refused, PROBE});
    EXPECT_EQ(delayed.exit_code, 4u);
    EXPECT_NE(delayed.err.find(utf8(PROBE) + " (Automatic (Delayed Start))"), std::string::npos)
        << delayed.err;
    EXPECT_FALSE(std::filesystem::exists(refused));
    std::filesystem::remove_all(folder);
}

TEST_F(ConsoleProgram, HistoryListsTheBackupsFolder) {
    const std::filesystem::path folder = empty_temporary_folder(L"dorvanel-console-history");
    for (const wchar_t* name :
         {L"HKLM_SYSTEM_Spooler_20240131_235959.reg", L"StartTypes_PC01_20240131_235959.reg",
          L"baseline.inf", L"notes.txt"})
        std::ofstream(folder / name) << "x";
    ConsoleRun run =
        run_console_program({L"history", L"--backup-dir", folder.wstring(), L"--format", L"json"});
    ASSERT_EQ(run.exit_code, 0u) << run.err;
    JsonValue history = parse_json(run.out);
    std::map<std::wstring, std::wstring> kinds;
    for (const JsonValue& file : history[L"Files"].array())
        kinds[file[L"Name"].text()] = file[L"Kind"].text();
    EXPECT_EQ(kinds, (std::map<std::wstring, std::wstring>{
                         {L"HKLM_SYSTEM_Spooler_20240131_235959.reg", L"Backup"},
                         {L"StartTypes_PC01_20240131_235959.reg", L"StartTypes"},
                         {L"baseline.inf", L"Template"}}));
    // ISO 8601 with the offset: "2027-01-04T14:52:30+01:00".
    for (const JsonValue& file : history[L"Files"].array()) {
        const std::wstring modified = file[L"Modified"].text();
        ASSERT_EQ(modified.size(), 25u) << utf8(modified);
        EXPECT_EQ(modified[10], L'T') << utf8(modified);
        EXPECT_TRUE(modified[19] == L'+' || modified[19] == L'-') << utf8(modified);
        EXPECT_EQ(modified[22], L':') << utf8(modified);
        EXPECT_EQ(file[L"MachineName"].text(), L".");
    }
    // The text keeps its words.
    ConsoleRun text = run_console_program({L"history", L"--backup-dir", folder.wstring()});
    EXPECT_NE(text.out.find("start types"), std::string::npos) << text.out;
    std::filesystem::remove_all(folder);
}

// Names as Get-Service takes them: wildcards over whole key names, display
// names where no key has the name, in any letter case; a pattern that finds
// nothing fails as a missing name does.
TEST_F(ConsoleProgram, NamesAsGetServiceTakesThem) {
    const std::wstring display = L"Dorvanel Console Probe Shown";
    service_.set_text(L"DisplayName", display);
    auto names_listed = [](const std::vector<std::wstring>& words) {
        ConsoleRun run = run_console_program(words);
        EXPECT_EQ(run.exit_code, 0u) << run.err;
        std::vector<std::wstring> names;
        const JsonValue rows = parse_json(run.out);
        for (const JsonValue& row : rows.array()) {
            names.push_back(row[L"Name"].text());
            EXPECT_EQ(row[L"MachineName"].text(), L".");
        }
        return names;
    };
    using Names = std::vector<std::wstring>;
    struct Case {
        std::vector<std::wstring> words;
        Names names;
    };
    const Case cases[] = {
        {{L"list", L"DorvanelConsoleProb?", L"--format", L"json"}, Names{PROBE}},
        {{L"list", L"dorvanelconsolepro*", L"--format", L"json"}, Names{PROBE}},
        {{L"list", L"*console probe sh*", L"--format", L"json"}, Names{PROBE}},
        {{L"get-service", L"DORVANELCONSOLEPROBE*", L"--format", L"json"}, Names{PROBE}},
        {{L"get-service", L"Dorvanel Console Probe S?own", L"--format", L"json"}, Names{PROBE}},
    };
    for (const Case& item : cases)
        EXPECT_EQ(names_listed(item.words), item.names) << utf8(item.words[1]);

    // A display name without a wildcard is one service, as a key's name is.
    ConsoleRun by_display = run_console_program(
        {L"get-service", L"dorvanel console probe shown", L"--format", L"json"});
    ASSERT_EQ(by_display.exit_code, 0u) << by_display.err;
    EXPECT_EQ(parse_json(by_display.out)[L"Name"].text(), PROBE);

    ConsoleRun set = run_console_program({L"set-start", display, L"DorvanelConsoleProb*", L"--to",
                                          L"disabled", L"--what-if", L"--format", L"json"});
    EXPECT_EQ(set.exit_code, 0u) << set.err;
    const JsonValue report = parse_json(set.out);
    ASSERT_EQ(report[L"Planned"].array().size(), 1u) << set.out;
    EXPECT_EQ(report[L"Planned"].array()[0][L"Path"].text(), probe_path());
    EXPECT_EQ(service_.dword_value(L"Start"), 3u);

    struct Missing {
        std::vector<std::wstring> words;
        std::string said;
    };
    const Missing missing[] = {
        {{L"list", L"DorvanelNoSuch*"}, "No service matches \"DorvanelNoSuch*\""},
        {{L"get-service", L"DorvanelNoSuch?"}, "No service matches \"DorvanelNoSuch?\""},
        {{L"get-service", L"Dorvanel No Such"}, "There is no service named \"Dorvanel No Such\""},
        {{L"set-start", L"DorvanelNoSuch*", L"--to", L"4", L"--yes"},
         "No service matches \"DorvanelNoSuch*\""},
    };
    for (const Missing& item : missing) {
        ConsoleRun run = run_console_program(item.words, ConsoleInput::silent_pipe);
        EXPECT_EQ(run.exit_code, 4u) << run.err;
        EXPECT_NE(run.err.find(item.said), std::string::npos) << run.err;
        // With --format json the failure is an object too, with the manager's
        // number for a missing service (1060, ERROR_SERVICE_DOES_NOT_EXIST).
        std::vector<std::wstring> words = item.words;
        words.insert(words.end(), {L"--format", L"json"});
        ConsoleRun json = run_console_program(words, ConsoleInput::silent_pipe);
        EXPECT_EQ(json.exit_code, 4u) << json.err;
        const JsonValue failure = parse_json(json.out);
        EXPECT_EQ(failure[L"Status"].text(), L"Failed") << json.out;
        EXPECT_EQ(failure[L"ErrorCode"].number(), 1060) << json.out;
        EXPECT_NE(utf8(failure[L"Message"].text()).find(item.said), std::string::npos) << json.out;
    }
    // A value that is not there: the system's number for it (2, file not found).
    ConsoleRun no_value =
        run_console_program({L"get", probe_path(), L"NoSuchValue", L"--format", L"json"});
    EXPECT_EQ(no_value.exit_code, 4u);
    EXPECT_EQ(parse_json(no_value.out)[L"ErrorCode"].number(), 2) << no_value.out;
}

// --start-type delayed and trigger: the delayed flag and the triggers, read
// back through StartupType, PowerShell 7's word for a delayed start.
TEST_F(ConsoleProgram, ListPicksDelayedAndTriggerStartedServices) {
    const TriggeredService triggered;
    service_.set_dword(L"Start", 2);
    service_.set_dword(L"DelayedAutostart", 1);
    auto listed = [](const std::wstring& pattern, const std::wstring& type) {
        ConsoleRun run =
            run_console_program({L"list", pattern, L"--start-type", type, L"--format", L"json"});
        EXPECT_EQ(run.exit_code, 0u) << run.err;
        std::vector<std::pair<std::wstring, std::wstring>> rows;
        const JsonValue array = parse_json(run.out);
        for (const JsonValue& row : array.array())
            rows.emplace_back(row[L"Name"].text(), row[L"StartupType"].text());
        return rows;
    };
    using Rows = std::vector<std::pair<std::wstring, std::wstring>>;
    EXPECT_EQ(listed(PROBE, L"delayed"), (Rows{{PROBE, L"AutomaticDelayedStart"}}));
    EXPECT_EQ(listed(PROBE, L"automatic"), (Rows{{PROBE, L"AutomaticDelayedStart"}}));
    EXPECT_EQ(listed(PROBE, L"trigger"), Rows{});
    EXPECT_EQ(listed(TriggeredService::NAME, L"trigger"),
              (Rows{{TriggeredService::NAME, L"Manual"}}));
    EXPECT_EQ(listed(TriggeredService::NAME, L"delayed"), Rows{});
    service_.set_dword(L"DelayedAutostart", 0);
    EXPECT_EQ(listed(PROBE, L"delayed"), Rows{});
    EXPECT_EQ(listed(PROBE, L"automatic"), (Rows{{PROBE, L"Automatic"}}));
}

// A configuration tool runs the same command twice: the JSON says whether
// anything changed, and standard output holds nothing but that object.
TEST_F(ConsoleProgram, JsonOfAWriteSaysWhetherAnythingChanged) {
    const std::filesystem::path backups = empty_temporary_folder(L"dorvanel-console-json");
    const std::wstring dir = backups.wstring();
    service_.set_dword(L"Start", 3);
    struct Case {
        std::vector<std::wstring> extra;
        bool changed;
        std::wstring status;
        size_t written;
        size_t already_set;
    };
    const Case cases[] = {
        {{L"--what-if"}, false, L"Done", 0, 0},
        {{L"--yes"}, true, L"Done", 1, 0},
        {{L"--yes"}, false, L"NothingToDo", 0, 1},
    };
    for (const Case& item : cases) {
        std::vector<std::wstring> arguments = {L"set-start", PROBE,   L"--to",         L"disabled",
                                               L"--format",  L"json", L"--backup-dir", dir};
        arguments.insert(arguments.end(), item.extra.begin(), item.extra.end());
        SCOPED_TRACE(utf8(item.extra[0]));
        ConsoleRun run = run_console_program(arguments, ConsoleInput::silent_pipe);
        EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
        JsonValue report = parse_json(run.out);
        EXPECT_EQ(std::get<bool>(report[L"Changed"].data), item.changed);
        EXPECT_EQ(report[L"Status"].text(), item.status);
        EXPECT_EQ(report[L"ExitCode"].number(), 0.0);
        EXPECT_EQ(report[L"Written"].array().size(), item.written);
        EXPECT_EQ(report[L"AlreadySet"].array().size(), item.already_set);
        // What was or would be written, before and after.
        const JsonArray& values =
            report[item.extra[0] == L"--what-if" ? L"Planned" : L"Written"].array();
        ASSERT_EQ(values.size(), item.written + (item.extra[0] == L"--what-if" ? 1 : 0));
        for (const JsonValue& value : values) {
            EXPECT_EQ(value[L"Path"].text(), probe_path());
            EXPECT_EQ(value[L"Name"].text(), L"Start");
            EXPECT_EQ(value[L"Old"][L"Number"].number(), 3);
            EXPECT_EQ(value[L"Old"][L"Type"].text(), L"REG_DWORD");
            EXPECT_EQ(value[L"New"][L"Number"].number(), 4);
        }
        if (item.extra[0] == L"--what-if")
            EXPECT_EQ(values[0][L"BackupOf"].text(), probe_path());
    }
    EXPECT_EQ(service_.dword_value(L"Start"), 4u);
    std::filesystem::remove_all(backups);
}

TEST_F(ConsoleProgram, WritesPassTheSameChecksAndAnswerFromTheFlags) {
    const std::filesystem::path backups = empty_temporary_folder(L"dorvanel-console-backups");
    const std::wstring dir = backups.wstring();
    const std::wstring not_a_folder = (backups / L"plain-file").wstring();
    std::ofstream(std::filesystem::path(not_a_folder)) << "x";
    const std::string start_line = "Services\\DorvanelConsoleProbe\\Start: 3 -> 4 (Disabled)";
    struct Case {
        std::vector<std::wstring> arguments;
        unsigned long exit_code;
        DWORD start_after;
        std::string part; // in standard output or standard error
        bool backup_written;
        bool start_types_saved; // the untouched start types, into the --backup-dir folder
    };
    const Case cases[] = {
        // --what-if: every check, one line per value, nothing written, no backup.
        {{L"set-start", PROBE, L"--to", L"disabled", L"--what-if", L"--backup-dir", dir},
         0,
         3,
         "Would set HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\" + start_line,
         false,
         false},
        // No --yes and nobody at a console to ask: refused at once.
        {{L"set-start", PROBE, L"--to", L"disabled", L"--backup-dir", dir},
         3,
         3,
         "add --yes",
         false,
         false},
        // A warning refuses without --force, even with --yes.
        {{L"set-start", PROBE, L"--to", L"boot", L"--yes", L"--backup-dir", dir},
         3,
         3,
         "Add --force",
         false,
         false},
        {{L"set-start", PROBE, L"--to", L"boot", L"--yes", L"--force", L"--backup-dir", dir},
         0,
         0,
         "Driver-only startup value",
         true,
         true},
        {{L"set-start", PROBE, L"--to", L"disabled", L"--yes", L"--backup-dir", dir},
         0,
         4,
         "Set HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\" + start_line,
         true,
         true},
        {{L"set-start", PROBE, L"--to", L"disabled", L"--yes", L"--no-backup", L"--backup-dir",
          dir},
         0,
         4,
         start_line,
         false,
         true},
        // A backup that cannot be written stops the change before the write.
        {{L"set-start", PROBE, L"--to", L"disabled", L"--yes", L"--backup-dir", not_a_folder},
         4,
         3,
         "Write failed",
         false,
         false},
        // Already Manual: said, and neither written nor backed up.
        {{L"set-start", PROBE, L"--to", L"manual", L"--yes", L"--backup-dir", dir},
         0,
         3,
         "DorvanelConsoleProbe is already Manual.",
         false,
         false},
        {{L"set-start", PROBE, L"DorvanelNoSuchService", L"--to", L"4", L"--yes"},
         4,
         3,
         "No service key here for: DorvanelNoSuchService. Nothing was written.",
         false,
         false},
        {{L"set-dword", probe_path(), L"Start", L"0x4", L"--yes", L"--backup-dir", dir},
         0,
         4,
         start_line,
         true,
         true},
    };
    for (const Case& item : cases) {
        service_.set_dword(L"Start", 3);
        std::filesystem::remove_all(backups / L"");
        std::filesystem::create_directories(backups);
        std::ofstream(std::filesystem::path(not_a_folder)) << "x";
        // Input is a pipe that stays open: a program that waited for an
        // answer would hang until the time limit.
        ConsoleRun run = run_console_program(item.arguments, ConsoleInput::silent_pipe);
        SCOPED_TRACE(utf8(item.arguments[2] + L" " + item.arguments[3] + L" " + item.arguments[4]));
        ASSERT_FALSE(run.timed_out) << "waited for an answer";
        EXPECT_EQ(run.exit_code, item.exit_code) << run.out << run.err;
        EXPECT_EQ(service_.dword_value(L"Start"), item.start_after);
        EXPECT_NE((run.out + run.err).find(item.part), std::string::npos) << run.out << run.err;
        // A failure is told once, on standard error.
        EXPECT_EQ(run.out.find("failed"), std::string::npos) << run.out;
        const size_t failed = run.err.find("Write failed");
        if (failed != std::string::npos)
            EXPECT_EQ(run.err.find("Write failed", failed + 1), std::string::npos) << run.err;
        size_t backups_written = 0;
        size_t start_type_files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(backups)) {
            if (entry.path().extension() != L".reg")
                continue;
            if (entry.path().filename().wstring().rfind(L"StartTypes_", 0) == 0)
                ++start_type_files;
            else
                ++backups_written;
        }
        EXPECT_EQ(backups_written > 0, item.backup_written);
        EXPECT_EQ(start_type_files, item.start_types_saved ? 1u : 0u);
    }
    std::filesystem::remove_all(backups);
}

TEST_F(ConsoleProgram, ApplySetsWhatASavedFileHolds) {
    const std::filesystem::path folder = empty_temporary_folder(L"dorvanel-console-apply");
    const std::wstring file = (folder / L"baseline.reg").wstring();
    ASSERT_EQ(run_console_program({L"save", file, PROBE}).exit_code, 0u);
    service_.set_dword(L"Start", 4);
    service_.set_dword(L"DelayedAutostart", 1);

    ConsoleRun refused = run_console_program({L"apply", file}, ConsoleInput::silent_pipe);
    EXPECT_EQ(refused.exit_code, 3u) << refused.err;
    EXPECT_EQ(service_.dword_value(L"Start"), 4u);

    ConsoleRun applied = run_console_program(
        {L"apply", file, L"--yes", L"--backup-dir", folder.wstring()}, ConsoleInput::silent_pipe);
    EXPECT_EQ(applied.exit_code, 0u) << applied.out << applied.err;
    EXPECT_EQ(service_.dword_value(L"Start"), 3u);
    // The file holds no DelayedAutostart for a manual start: it stays as it is.
    EXPECT_EQ(service_.dword_value(L"DelayedAutostart"), 1u);
    EXPECT_EQ(run_console_program({L"compare", file}).exit_code, 0u);
    EXPECT_EQ(run_console_program({L"apply", file, L"--yes"}).out,
              "No differences: nothing to set.\n");
    std::filesystem::remove_all(folder);
}

// set-start on a service the Service Control Manager knows acts at once, and
// apply of the start types saved before gives Manual back to the manager. The
// probe key, which the manager does not know, is written and the restart named.
TEST_F(ConsoleProgram, StartTypesOfAKnownServiceActAtOnce) {
    const std::wstring name = L"DorvanelConsoleEffect";
    RegisteredService registered(name);
    const std::filesystem::path folder = empty_temporary_folder(L"dorvanel-console-effect");
    const std::wstring dir = folder.wstring();
    const std::wstring file = (folder / L"before.reg").wstring();
    ASSERT_EQ(run_console_program({L"save", file, name}).exit_code, 0u);

    ConsoleRun disabled = run_console_program(
        {L"set-start", name, L"--to", L"disabled", L"--yes", L"--backup-dir", dir},
        ConsoleInput::silent_pipe);
    EXPECT_EQ(disabled.exit_code, 0u) << disabled.out << disabled.err;
    EXPECT_NE(disabled.out.find("Windows will not start " + utf8(name) + " any more."),
              std::string::npos)
        << disabled.out;
    EXPECT_EQ(registered.start_type_in_manager(), static_cast<DWORD>(SERVICE_DISABLED));
    EXPECT_EQ(registered.start_error(), static_cast<DWORD>(ERROR_SERVICE_DISABLED));

    ConsoleRun applied = run_console_program({L"apply", file, L"--yes", L"--backup-dir", dir},
                                             ConsoleInput::silent_pipe);
    EXPECT_EQ(applied.exit_code, 0u) << applied.out << applied.err;
    EXPECT_EQ(registered.start_type_in_manager(), static_cast<DWORD>(SERVICE_DEMAND_START));

    // Another tool's direct edit: list carries the registry's start type and the manager's.
    const DWORD disabled_number = 4;
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, (L"SYSTEM\\CurrentControlSet\\Services\\" + name).c_str(),
                    L"Start", REG_DWORD, &disabled_number, sizeof(disabled_number));
    ConsoleRun listed = run_console_program({L"list", name, L"--format", L"json"});
    JsonValue rows = parse_json(listed.out);
    ASSERT_EQ(rows.array().size(), 1u) << listed.out;
    EXPECT_EQ(rows.array()[0][L"Start"].number(), 4);
    EXPECT_EQ(rows.array()[0][L"StartType"].text(), L"Disabled");
    EXPECT_EQ(rows.array()[0][L"StartInEffect"].number(), 3);
    EXPECT_EQ(rows.array()[0][L"StartTypeInEffect"].text(), L"Manual");

    ConsoleRun probe = run_console_program(
        {L"set-start", PROBE, L"--to", L"disabled", L"--yes", L"--backup-dir", dir},
        ConsoleInput::silent_pipe);
    EXPECT_EQ(service_.dword_value(L"Start"), 4u);
    EXPECT_NE(probe.out.find(utf8(PROBE) + ": Disabled takes effect when Windows restarts (the "
                                           "Service Control Manager does not know this service "
                                           "yet)."),
              std::string::npos)
        << probe.out;
    std::filesystem::remove_all(folder);
}

// A batch in which one key refuses the write: the others are set, the refused
// one is named, and the exit code says the batch was partly done.
TEST_F(ConsoleProgram, ABatchThatFailsForOneServiceIsPartlyDone) {
    const std::wstring locked_name = L"DorvanelConsoleLocked";
    TestKey locked = TestKey::service(locked_name);
    locked.set_dword(L"Start", 3);
    // Everyone may read the key, change its permissions and delete it, but
    // not set a value in it.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:P(A;;KRWDSD;;;WD)", SDDL_REVISION_1, &descriptor, nullptr));
    ASSERT_EQ(RegSetKeySecurity(locked.handle(), DACL_SECURITY_INFORMATION, descriptor),
              ERROR_SUCCESS);
    LocalFree(descriptor);
    const std::filesystem::path backups = empty_temporary_folder(L"dorvanel-console-partial");

    ConsoleRun run = run_console_program({L"set-start", PROBE, locked_name, L"--to", L"disabled",
                                          L"--yes", L"--backup-dir", backups.wstring()},
                                         ConsoleInput::silent_pipe);
    EXPECT_EQ(run.exit_code, 5u) << run.out << run.err;
    EXPECT_EQ(service_.dword_value(L"Start"), 4u);
    EXPECT_EQ(locked.dword_value(L"Start"), 3u);
    // The summary goes to standard error and names the service that failed.
    EXPECT_NE(run.err.find("1 of 2 changed; failed: DorvanelConsoleLocked"), std::string::npos)
        << run.out << run.err;
    // A batch's progress shows on a console only: redirected output, which a
    // script reads line by line, never holds it.
    for (const std::string* stream : {&run.out, &run.err}) {
        EXPECT_EQ(stream->find("Backing up "), std::string::npos) << *stream;
        EXPECT_EQ(stream->find("Writing "), std::string::npos) << *stream;
    }
    // JSON names the Windows error a script can branch on: access denied (5).
    service_.set_dword(L"Start", 3);
    ConsoleRun json =
        run_console_program({L"set-start", PROBE, locked_name, L"--to", L"disabled", L"--yes",
                             L"--backup-dir", backups.wstring(), L"--format", L"json"},
                            ConsoleInput::silent_pipe);
    EXPECT_EQ(json.exit_code, 5u) << json.out << json.err;
    const JsonValue report = parse_json(json.out);
    ASSERT_EQ(report[L"Failed"].array().size(), 1u) << json.out;
    EXPECT_EQ(report[L"Failed"].array()[0][L"ErrorCode"].number(), 5) << json.out;
    ASSERT_EQ(report[L"Written"].array().size(), 1u) << json.out;
    EXPECT_EQ(report[L"Written"].array()[0][L"Old"][L"Number"].number(), 3);
    EXPECT_EQ(report[L"Written"].array()[0][L"New"][L"Number"].number(), 4);
    std::filesystem::remove_all(backups);
}

// --what-if ends with the code the same command with --yes ends with, having
// printed the same warnings, and writes, backs up and saves nothing.
TEST_F(ConsoleProgram, WhatIfEndsAsTheRunWould) {
    const std::filesystem::path backups = empty_temporary_folder(L"dorvanel-console-what-if");
    const std::wstring dir = backups.wstring();
    const std::wstring not_a_folder = (backups / L"plain-file").wstring();
    const std::wstring missing_key =
        L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\DorvanelConsoleNoSuchKey";
    struct Case {
        std::vector<std::wstring> arguments; // without --what-if or --yes
        bool dependent;                      // another service depends on the probe
        unsigned long exit_code;
        std::string warning; // printed by both, "" for none
    };
    const Case cases[] = {
        {{L"set-start", PROBE, L"--to", L"manual", L"--backup-dir", dir}, false, 0, ""},
        {{L"set-start", PROBE, L"--to", L"disabled", L"--backup-dir", dir},
         true,
         3,
         "DorvanelConsoleDependent"},
        {{L"set-start", PROBE, L"--to", L"disabled", L"--force", L"--backup-dir", dir},
         true,
         0,
         "Warning (going on: --force)"},
        {{L"set-start", PROBE, L"--to", L"boot", L"--backup-dir", dir},
         false,
         3,
         "Driver-only startup value"},
        {{L"set-dword", missing_key, L"Start", L"5", L"--backup-dir", dir}, false, 4, ""},
        {{L"set-dword", missing_key, L"Start", L"5", L"--no-backup", L"--backup-dir", dir},
         false,
         4,
         ""},
        {{L"set-start", PROBE, L"--to", L"manual", L"--backup-dir", not_a_folder}, false, 4, ""},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(utf8(item.arguments[0] + L" " + item.arguments[1] + L" " + item.arguments[2] +
                          L" " + item.arguments[3] + L" " + item.arguments[4]));
        std::optional<TestKey> dependent;
        if (item.dependent) {
            dependent.emplace(HKEY_LOCAL_MACHINE,
                              L"SYSTEM\\CurrentControlSet\\Services\\DorvanelConsoleDependent");
            dependent->set_dword(L"Start", 3);
            dependent->set_multi_text(L"DependOnService", {PROBE});
        }
        auto fresh = [&] {
            service_.set_dword(L"Start", 2);
            std::filesystem::remove_all(backups);
            std::filesystem::create_directories(backups);
            std::ofstream(std::filesystem::path(not_a_folder)) << "x";
        };
        fresh();
        std::vector<std::wstring> what_if_arguments = item.arguments;
        what_if_arguments.push_back(L"--what-if");
        ConsoleRun what_if = run_console_program(what_if_arguments, ConsoleInput::silent_pipe);
        ASSERT_FALSE(what_if.timed_out) << "waited for an answer";
        EXPECT_EQ(service_.dword_value(L"Start"), 2u) << "written";
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(backups),
                                std::filesystem::directory_iterator()),
                  1)
            << "a backup or a start-type file was made";
        EXPECT_EQ(what_if.out.find("Would set ") != std::string::npos, item.exit_code == 0)
            << what_if.out << what_if.err;

        fresh();
        std::vector<std::wstring> run_arguments = item.arguments;
        run_arguments.push_back(L"--yes");
        ConsoleRun run = run_console_program(run_arguments, ConsoleInput::silent_pipe);
        EXPECT_EQ(run.exit_code, item.exit_code) << run.out << run.err;
        EXPECT_EQ(what_if.exit_code, run.exit_code) << what_if.out << what_if.err;
        if (!item.warning.empty()) {
            EXPECT_NE(what_if.err.find(item.warning), std::string::npos) << what_if.err;
            EXPECT_NE(run.err.find(item.warning), std::string::npos) << run.err;
        }
    }
    std::filesystem::remove_all(backups);
}

// A template without names holds every service it can and names the others;
// a named service it cannot hold is still refused (see above).
TEST_F(ConsoleProgram, ATemplateOfAllServicesNamesTheOnesLeftOut) {
    TestKey system_start = TestKey::service(L"DorvanelConsoleSystemStart");
    system_start.set_dword(L"Start", 1);
    TestKey no_start = TestKey::service(L"DorvanelConsoleNoStart");
    no_start.set_text(L"DisplayName", L"no Start value");
    const std::filesystem::path folder = empty_temporary_folder(L"dorvanel-console-all-template");
    const std::wstring file = (folder / L"all.inf").wstring();

    ConsoleRun run = run_console_program({L"save", file});
    ASSERT_EQ(run.exit_code, 0u) << run.out << run.err;
    const std::vector<TemplateService> saved = parse_security_template(file_bytes(file));
    auto holds = [&](const std::wstring& name) {
        return std::any_of(saved.begin(), saved.end(),
                           [&](const TemplateService& service) { return service.name == name; });
    };
    EXPECT_TRUE(holds(PROBE));
    EXPECT_FALSE(holds(L"DorvanelConsoleSystemStart"));
    EXPECT_FALSE(holds(L"DorvanelConsoleNoStart"));
    EXPECT_NE(
        run.out.find("Saved the start types of " + std::to_string(saved.size()) + " services"),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.err.find("services a template cannot hold: "), std::string::npos) << run.err;
    for (const char* part :
         {"DorvanelConsoleSystemStart (1 - System)", "DorvanelConsoleNoStart (no start type)"})
        EXPECT_NE(run.err.find(part), std::string::npos) << part << "\n" << run.err;

    // Named on purpose: refused as before, no file.
    const std::wstring refused = (folder / L"refused.inf").wstring();
    ConsoleRun named =
        run_console_program({L"save", refused, PROBE, L"DorvanelConsoleSystemStart"});
    EXPECT_EQ(named.exit_code, 4u);
    EXPECT_FALSE(std::filesystem::exists(refused));
    std::filesystem::remove_all(folder);
}

// A .reg file of all start types holds every service whose name a section
// line can carry and names the others on standard error; a service named on
// purpose that it cannot hold is still refused, and no file is written.
TEST_F(ConsoleProgram, ARegFileOfAllServicesNamesTheOnesLeftOut) {
    const std::wstring break_name = L"DorvanelConsole\nSaveBreak";
    TestKey line_break = TestKey::service(break_name);
    line_break.set_dword(L"Start", 4);
    const std::filesystem::path folder = empty_temporary_folder(L"dorvanel-console-all-reg");
    const std::wstring file = (folder / L"all.reg").wstring();

    ConsoleRun run = run_console_program({L"save", file});
    ASSERT_EQ(run.exit_code, 0u) << run.out << run.err;
    const std::vector<ServiceStartType> saved = read_start_types_reg(file_bytes(file));
    auto holds = [&](const std::wstring& part) {
        return std::any_of(saved.begin(), saved.end(), [&](const ServiceStartType& service) {
            return service.service.find(part) != std::wstring::npos;
        });
    };
    EXPECT_TRUE(std::any_of(saved.begin(), saved.end(), [](const ServiceStartType& service) {
        return service.service == PROBE && service.start == 3u;
    }));
    EXPECT_TRUE(holds(L"Spooler"));
    EXPECT_FALSE(holds(L"SaveBreak")) << "the cut name came back as another key";
    EXPECT_NE(
        run.out.find("Saved the start types of " + std::to_string(saved.size()) + " services"),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.err.find(" a .reg file cannot hold: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("DorvanelConsole<U+000A>SaveBreak (a line break in its name)"),
              std::string::npos)
        << run.err;

    const std::wstring refused = (folder / L"refused.reg").wstring();
    ConsoleRun named = run_console_program({L"save", refused, PROBE, break_name});
    EXPECT_EQ(named.exit_code, 4u) << named.out << named.err;
    EXPECT_FALSE(std::filesystem::exists(refused));
    std::filesystem::remove_all(folder);
}

// Details a script meets: the line-break refusal names the console's option,
// a folder ending in a backslash gives paths with one, output nobody can read
// fails the listing, and a service named in several letter cases counts once.
TEST_F(ConsoleProgram, ConsoleDetails) {
    const std::filesystem::path backups = empty_temporary_folder(L"dorvanel-console-details");
    const std::wstring break_name = L"DorvanelConsole\rBreak";
    TestKey line_break = TestKey::service(break_name);
    line_break.set_dword(L"Start", 3);
    ConsoleRun refused =
        run_console_program({L"set-start", break_name, L"--to", L"disabled", L"--yes", L"--force",
                             L"--backup-dir", backups.wstring()},
                            ConsoleInput::silent_pipe);
    EXPECT_EQ(refused.exit_code, 4u) << refused.out << refused.err;
    EXPECT_NE(refused.err.find("Add --no-backup to write without a backup."), std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.err.find("Untick"), std::string::npos) << refused.err;
    EXPECT_EQ(line_break.dword_value(L"Start"), 3u);

    ConsoleRun trailing = run_console_program({L"set-start", PROBE, L"--to", L"disabled", L"--yes",
                                               L"--backup-dir", backups.wstring() + L"\\"},
                                              ConsoleInput::silent_pipe);
    EXPECT_EQ(trailing.exit_code, 0u) << trailing.out << trailing.err;
    const size_t exported = trailing.out.find("Backup exported: ");
    ASSERT_NE(exported, std::string::npos) << trailing.out;
    const std::string backup_line =
        trailing.out.substr(exported, trailing.out.find('\n', exported) - exported);
    EXPECT_EQ(backup_line.find("\\\\"), std::string::npos) << backup_line;
    EXPECT_NE(backup_line.find(utf8(backups.wstring()) + "\\HKLM_"), std::string::npos)
        << backup_line;

    // Nobody reads the output any more (the reader of a pipe has gone): the
    // listing did not reach anyone, which its exit code must say.
    ConsoleRun lost = run_console_program({L"list", PROBE_QUERY}, ConsoleInput::nul_device, 30000,
                                          ConsoleOutput::reader_gone);
    EXPECT_EQ(lost.exit_code, 4u) << lost.err;
    EXPECT_NE(lost.err.find("dorvanel: the output could not be written: "), std::string::npos)
        << lost.err;

    service_.set_dword(L"Start", 3);
    std::wstring lower = PROBE, upper = PROBE;
    for (wchar_t& c : lower)
        c = static_cast<wchar_t>(towlower(c));
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(towupper(c));
    ConsoleRun once =
        run_console_program({L"set-start", PROBE, lower, upper, L"--to", L"disabled", L"--yes",
                             L"--no-backup", L"--backup-dir", backups.wstring()},
                            ConsoleInput::silent_pipe);
    EXPECT_EQ(once.exit_code, 0u) << once.out << once.err;
    EXPECT_EQ(service_.dword_value(L"Start"), 4u);
    EXPECT_EQ(once.out.find("of 3 changed"), std::string::npos) << once.out;
    const size_t set = once.out.find("Set HKEY_LOCAL_MACHINE");
    ASSERT_NE(set, std::string::npos) << once.out;
    EXPECT_EQ(once.out.find("Set HKEY_LOCAL_MACHINE", set + 1), std::string::npos) << once.out;
    std::filesystem::remove_all(backups);
}

} // namespace

namespace {

std::wstring own_computer_name() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD length = static_cast<DWORD>(std::size(name));
    EXPECT_TRUE(GetComputerNameW(name, &length));
    return std::wstring(name, length);
}

// Another computer by name: under Wine the prefix's own name answers through
// the remote calls, so the whole write is checked against the real registry,
// its backup written by the program into a folder of the computer's name.
TEST_F(ConsoleProgram, AnotherComputerIsChangedThroughTheConnection) {
    const std::filesystem::path folder = empty_temporary_folder(L"dorvanel-console-remote");
    const std::wstring name = own_computer_name();
    ConsoleRun run =
        run_console_program({L"set-start", PROBE, L"--to", L"disabled", L"--yes", L"--computer",
                             L"\\\\" + name, L"--backup-dir", folder.wstring()},
                            ConsoleInput::silent_pipe);
    ASSERT_EQ(run.exit_code, 0u) << run.out << run.err;
    EXPECT_NE(run.err.find(utf8(L"Working on the services of " + name + L".")), std::string::npos)
        << run.err;
    EXPECT_EQ(service_.dword_value(L"Start"), 4u);
    size_t backups = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder / name))
        backups += entry.path().filename().wstring().find(PROBE) != std::wstring::npos;
    EXPECT_EQ(backups, 1u);

    ConsoleRun unknown = run_console_program({L"list", L"--computer", L"nonexistent-host-zz"});
    EXPECT_EQ(unknown.exit_code, 4u);
    EXPECT_NE(unknown.err.find("Could not reach the registry of nonexistent-host-zz."),
              std::string::npos)
        << unknown.err;
    EXPECT_TRUE(unknown.out.empty());
    std::filesystem::remove_all(folder);
}

} // namespace
