// The words the console program shares with its surroundings: value types as
// the registry names them, start types and states as .NET's enums name them,
// the window's CSV headings, and a count with its noun in the right form.
#include "console_text/console_format.h"
#include "console_text/powershell_words.h"
#include "core/security_template.h"
#include "core/service_columns.h"
#include "core/start_type_file.h"
#include "core/table_text.h"
#include "core/value_display.h"
#include "registry_data/stored_value.h"
#include "text/counted_noun.h"

#include <gtest/gtest.h>

namespace {

TEST(ConsoleWords, ValueTypesAsTheRegistryNamesThem) {
    const std::pair<std::uint32_t, std::wstring> cases[] = {
        {0, L"REG_NONE"},
        {1, L"REG_SZ"},
        {2, L"REG_EXPAND_SZ"},
        {3, L"REG_BINARY"},
        {4, L"REG_DWORD"},
        {5, L"REG_DWORD_BIG_ENDIAN"},
        {6, L"REG_LINK"},
        {7, L"REG_MULTI_SZ"},
        {8, L"REG_RESOURCE_LIST"},
        {9, L"REG_FULL_RESOURCE_DESCRIPTOR"},
        {10, L"REG_RESOURCE_REQUIREMENTS_LIST"},
        {11, L"REG_QWORD"},
        {12, L"registry type 12"}, // no name: the number stays readable
        {0xFFFFFFFFu, L"registry type 4294967295"},
    };
    for (const auto& [type, name] : cases)
        EXPECT_EQ(stored_type_name(type), name) << type;
}

TEST(ConsoleWords, TheConsoleLineNamesTheTypeTheWindowKeepsItsLabel) {
    const StoredValue text{1, {'C', 0, ':', 0, 0, 0}};
    EXPECT_EQ(value_text_with_type_name(L"ImagePath", text), L"C: (REG_SZ)");
    EXPECT_EQ(shown_value_text(L"ImagePath", text), L"C: (Registry type 1)");
    const StoredValue start{4, {4, 0, 0, 0}};
    EXPECT_EQ(value_text_with_type_name(L"Start", start), L"4 - Disabled (REG_DWORD)");
    const StoredValue quad{11, {3, 0, 0, 0, 0, 0, 0, 0}};
    EXPECT_EQ(value_text_with_type_name(L"start", quad), L"3 - Manual (REG_QWORD)");
}

TEST(ConsoleWords, EnumsAsDotNetNamesThem) {
    const std::pair<std::uint32_t, std::wstring> modes[] = {
        {0, L"Boot"},   {1, L"System"},   {2, L"Automatic"},
        {3, L"Manual"}, {4, L"Disabled"}, {7, L"7"},
    };
    for (const auto& [start, name] : modes)
        EXPECT_EQ(start_mode_name(start), name) << start;
    const std::pair<unsigned long, std::wstring> states[] = {
        {1, L"Stopped"},
        {2, L"StartPending"},
        {3, L"StopPending"},
        {4, L"Running"},
        {5, L"ContinuePending"},
        {6, L"PausePending"},
        {7, L"Paused"},
        {0, L"0"},
        {8, L"8"},
    };
    for (const auto& [state, name] : states)
        EXPECT_EQ(service_status_name(state), name) << state;
}

// PowerShell 7's StartupType, .NET's ServiceType flags and ISO 8601 times:
// what ConvertFrom-Json and a script's comparisons expect.
TEST(ConsoleWords, PowerShellsWordsForStartupTypeServiceTypeAndTimes) {
    struct Startup {
        std::optional<WholeNumber> start;
        bool delayed;
        std::optional<std::wstring> name;
    };
    const Startup startups[] = {
        {WholeNumber::from_unsigned(2), false, L"Automatic"},
        {WholeNumber::from_unsigned(2), true, L"AutomaticDelayedStart"},
        {WholeNumber::from_unsigned(3), true, L"Manual"}, // the flag counts with 2 only
        {WholeNumber::from_unsigned(4), false, L"Disabled"},
        {WholeNumber::from_unsigned(0), false, L"InvalidValue"},
        {WholeNumber::from_unsigned(1), false, L"InvalidValue"},
        {WholeNumber::from_unsigned(99), false, L"InvalidValue"},
        {WholeNumber::from_signed(-1), false, L"InvalidValue"},
        {std::nullopt, false, std::nullopt},
    };
    for (const Startup& item : startups)
        EXPECT_EQ(startup_type_name(item.start, item.delayed), item.name)
            << (item.start ? std::string(item.start->to_text().begin(), item.start->to_text().end())
                           : "none");

    const std::pair<std::uint32_t, std::wstring> types[] = {
        {0x10, L"Win32OwnProcess"},
        {0x20, L"Win32ShareProcess"},
        {0x1, L"KernelDriver"},
        {0x2, L"FileSystemDriver"},
        {0x4, L"Adapter"},
        {0x8, L"RecognizerDriver"},
        {0x110, L"Win32OwnProcess, InteractiveProcess"},
        {0x30, L"Win32OwnProcess, Win32ShareProcess"},
        {0x50, L"80"},  // a per-user template: a bit .NET has no name for
        {0xE0, L"224"}, // a per-user instance
        {0, L"0"},
    };
    for (const auto& [type, name] : types)
        EXPECT_EQ(service_type_flags_name(type), name) << type;

    EXPECT_EQ(iso_8601_text({2027, 1, 4, 14, 52, 30, 60}), L"2027-01-04T14:52:30+01:00");
    EXPECT_EQ(iso_8601_text({2027, 7, 4, 9, 5, 3, -210}), L"2027-07-04T09:05:03-03:30");
    EXPECT_EQ(iso_8601_text({2027, 12, 31, 23, 59, 59, 0}), L"2027-12-31T23:59:59+00:00");

    EXPECT_EQ(history_kind_name(HistoryKind::backup), L"Backup");
    EXPECT_EQ(history_kind_name(HistoryKind::start_types), L"StartTypes");
    EXPECT_EQ(history_kind_name(HistoryKind::template_file), L"Template");
    EXPECT_EQ(history_kind_words(HistoryKind::start_types), L"start types");
}

// list's JSON and --headings json's CSV say the same things under the same names.
TEST(ConsoleWords, ListJsonAndJsonHeadingsCarryPowerShellsProperties) {
    ListedService service;
    service.key = L"Svc";
    service.display = L"Some service";
    service.start = WholeNumber::from_unsigned(2);
    service.extras.delayed = true;
    service.state = 4;
    service.in_effect = 2;
    service.user_name = L"LocalSystem";
    service.type = 0x20;
    const std::string json = list_json({service}, L"SERVER01");
    for (const char* part :
         {"\"StartType\":\"Automatic\"", "\"StartupType\":\"AutomaticDelayedStart\"",
          "\"MachineName\":\"SERVER01\"", "\"UserName\":\"LocalSystem\"",
          "\"ServiceType\":\"Win32ShareProcess\"", "\"ServiceTypeValue\":32",
          "\"Status\":\"Running\""})
        EXPECT_NE(json.find(part), std::string::npos) << part << " in " << json;
    ListedService bare;
    bare.key = L"Bare";
    const std::string bare_json = list_json({bare});
    for (const char* part : {"\"StartupType\":null", "\"MachineName\":\".\"", "\"UserName\":null",
                             "\"ServiceType\":null", "\"ServiceTypeValue\":null"})
        EXPECT_NE(bare_json.find(part), std::string::npos) << part << " in " << bare_json;

    EXPECT_EQ(list_csv_with_json_headings({service}, L"SERVER01"),
              L"Name,DisplayName,Status,StartType,StartupType,DelayedAutoStart,BinaryPathName,"
              L"Description,Start,StartTypeLabel,TriggerStart,StartTypeInEffect,StartInEffect,"
              L"MachineName,UserName,ServiceType,ServiceTypeValue\r\n"
              L"Svc,Some service,Running,Automatic,AutomaticDelayedStart,true,,,2,"
              L"Automatic (Delayed Start),false,Automatic,2,SERVER01,LocalSystem,"
              L"Win32ShareProcess,32\r\n");
}

TEST(ConsoleWords, CountsTakeTheNounsRightForm) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {counted_services(0), L"0 services"},
        {counted_services(1), L"1 service"},
        {counted_services(2), L"2 services"},
        {counted_values(1), L"1 value"},
        {counted_values(11), L"11 values"},
        {counted(1, L"registry key", L"registry keys"), L"1 registry key"},
        {saved_start_types_message(1, L"F.reg"), L"Saved the start types of all 1 service: F.reg"},
        {saved_start_types_message(2, L"F.reg"), L"Saved the start types of all 2 services: F.reg"},
        {left_out_text({L"A"}), L"Left out 1 service a template cannot hold: A."},
        {left_out_text({L"A", L"B"}), L"Left out 2 services a template cannot hold: A, B."},
    };
    for (const auto& [made, expected] : cases)
        EXPECT_EQ(made, expected);
}

// The window exports its table with service_csv_headings; the console's CSV
// starts with the same headings and the same cells.
TEST(ConsoleWords, TheConsoleCsvBeginsWithTheWindowsHeadings) {
    EXPECT_EQ(service_csv_headings(),
              (std::vector<std::wstring>{L"Registry Key", L"Display Name", L"Current Start",
                                         L"ImagePath", L"Status", L"Description"}));
    std::wstring joined;
    for (const std::wstring& heading : service_csv_headings())
        joined += (joined.empty() ? L"" : L",") + heading;
    EXPECT_EQ(list_csv({}), joined + L",Start,Start Type,Delayed,Triggers,In Effect\r\n");
    EXPECT_EQ(utf8_file_bytes(L"\u00E9").substr(0, 3), "\xEF\xBB\xBF");
}

TEST(ConsoleWords, JsonOfTheOtherCommandsIsPascalCase) {
    ValueReading reading{L"HKLM\\K", L"V", 1, stored_type_name(1), L"x", L"x (REG_SZ)", {}};
    EXPECT_EQ(value_json(reading),
              "{\"MachineName\":\".\",\"Path\":\"HKLM\\\\K\",\"Name\":\"V\",\"Type\":\"REG_SZ\","
              "\"TypeNumber\":1,\"Data\":\"x\",\"Shown\":\"x (REG_SZ)\"}\n");

    StartTypeComparison comparison;
    comparison.differing.push_back(
        {ServiceStartType{L"Svc", 3, std::nullopt}, CurrentStartType{L"Svc", 2, 1u}});
    comparison.missing_here.push_back(L"Gone");
    EXPECT_EQ(compare_json(comparison, L"f.reg"),
              "{\"MachineName\":\".\",\"File\":\"f.reg\",\"Differences\":[{\"Name\":\"Svc\","
              "\"Now\":{\"Start\":2,"
              "\"StartType\":\"Automatic\",\"DelayedAutoStart\":true,\"Shown\":\"2 - Automatic "
              "(Delayed Start)\"},\"InFile\":{\"Start\":3,\"StartType\":\"Manual\","
              "\"DelayedAutoStart\":false,\"Shown\":\"3 - Manual\"}}],"
              "\"NotOnThisComputer\":[\"Gone\"]}\n");

    EXPECT_EQ(
        history_json({{L"a.reg", L"D\\a.reg", L"backup", L"2024-01-31 23:59:59", L"Backup",
                       L"2024-01-31T23:59:59+01:00"}},
                     L"D", {}, L"SRV"),
        "{\"Folder\":\"D\",\"MachineName\":\"SRV\",\"Files\":[{\"Name\":\"a.reg\","
        "\"Path\":\"D\\\\a.reg\",\"Kind\":\"Backup\",\"Modified\":\"2024-01-31T23:59:59+01:00\","
        "\"MachineName\":\"SRV\"}]}\n");

    ChangeOutcome outcome;
    outcome.status = ChangeStatus::partial;
    outcome.written.push_back(ValueTarget{L"HKLM\\S", L"Start", PathEnds::trimmed});
    outcome.already_set.push_back(L"Svc");
    outcome.failed.push_back(
        FailedTarget{ValueTarget{L"HKLM\\T", L"Start", PathEnds::trimmed}, L"denied", 5});
    outcome.failed.push_back(
        FailedTarget{ValueTarget{L"HKLM\\U", L"Start", PathEnds::trimmed}, L"not written"});
    outcome.backup_files.push_back(L"b.reg");
    const StoredValue three{stored_type::dword, {3, 0, 0, 0}};
    const StoredValue four{stored_type::dword, {4, 0, 0, 0}};
    ChangeJsonFacts facts;
    facts.written.push_back(
        {ValueTarget{L"hklm\\s", L"START", PathEnds::trimmed}, std::nullopt, four, std::nullopt});
    EXPECT_EQ(
        change_outcome_json(outcome, 5, false, facts),
        "{\"Changed\":true,\"Status\":\"Partial\",\"ExitCode\":5,\"WhatIf\":false,"
        "\"Written\":[{\"Path\":\"HKLM\\\\S\",\"Name\":\"Start\",\"Old\":null,"
        "\"New\":{\"Type\":\"REG_DWORD\",\"Data\":\"4\",\"Number\":4}}],\"AlreadySet\":[\"Svc\"],"
        "\"Failed\":[{\"Path\":\"HKLM\\\\T\",\"Name\":\"Start\",\"Message\":\"denied\","
        "\"ErrorCode\":5},{\"Path\":\"HKLM\\\\U\",\"Name\":\"Start\",\"Message\":"
        "\"not written\",\"ErrorCode\":null}],"
        "\"BackupFiles\":[\"b.reg\"],\"MachineName\":\".\"}\n");
    // --what-if: every planned value, with the key it would back up.
    ChangeJsonFacts planned;
    planned.machine = L"SERVER01";
    planned.planned.push_back(
        {ValueTarget{L"HKLM\\S", L"Start", PathEnds::trimmed}, three, four, L"HKLM\\S"});
    planned.planned.push_back({ValueTarget{L"HKLM\\S", L"Extra", PathEnds::trimmed},
                               StoredValue{stored_type::sz, {'a', 0, 0, 0}}, std::nullopt,
                               std::nullopt});
    EXPECT_EQ(
        change_outcome_json({}, 0, true, planned),
        "{\"Changed\":false,\"Status\":\"NothingToDo\",\"ExitCode\":0,\"WhatIf\":true,"
        "\"Written\":[],\"AlreadySet\":[],\"Failed\":[],\"BackupFiles\":[],"
        "\"MachineName\":\"SERVER01\",\"Planned\":[{\"Name\":\"Start\",\"Path\":\"HKLM\\\\S\","
        "\"Old\":{\"Type\":\"REG_DWORD\",\"Data\":\"3\",\"Number\":3},\"New\":{\"Type\":"
        "\"REG_DWORD\",\"Data\":\"4\",\"Number\":4},\"BackupOf\":\"HKLM\\\\S\"},{\"Name\":"
        "\"Extra\",\"Path\":\"HKLM\\\\S\",\"Old\":{\"Type\":\"REG_SZ\",\"Data\":\"a\","
        "\"Number\":null},\"New\":null,\"BackupOf\":null}]}\n");
    EXPECT_EQ(
        failure_json(L"No \"x\".", 1060u, 4, L"SRV"),
        "{\"Status\":\"Failed\",\"ExitCode\":4,\"Message\":\"No \\\"x\\\".\",\"ErrorCode\":1060,"
        "\"MachineName\":\"SRV\"}\n");
    EXPECT_NE(failure_json(L"m", std::nullopt, 4).find("\"ErrorCode\":null"), std::string::npos);
    const std::pair<ChangeStatus, std::string> statuses[] = {
        {ChangeStatus::done, "Done"},       {ChangeStatus::nothing_to_do, "NothingToDo"},
        {ChangeStatus::refused, "Refused"}, {ChangeStatus::declined, "Declined"},
        {ChangeStatus::failed, "Failed"},
    };
    for (const auto& [status, name] : statuses) {
        ChangeOutcome plain;
        plain.status = status;
        EXPECT_NE(change_outcome_json(plain, 0, true).find("\"Status\":\"" + name + "\""),
                  std::string::npos)
            << name;
    }
}

} // namespace
