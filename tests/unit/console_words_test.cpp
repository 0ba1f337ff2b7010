// The words the console program shares with its surroundings: value types as
// the registry names them, start types and states as .NET's enums name them,
// the window's CSV headings, and a count with its noun in the right form.
#include "console_text/console_format.h"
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
    EXPECT_EQ(value_json(reading), "{\"Path\":\"HKLM\\\\K\",\"Name\":\"V\",\"Type\":\"REG_SZ\","
                                   "\"TypeNumber\":1,\"Data\":\"x\",\"Shown\":\"x (REG_SZ)\"}\n");

    StartTypeComparison comparison;
    comparison.differing.push_back(
        {ServiceStartType{L"Svc", 3, std::nullopt}, CurrentStartType{L"Svc", 2, 1u}});
    comparison.missing_here.push_back(L"Gone");
    EXPECT_EQ(compare_json(comparison, L"f.reg"),
              "{\"File\":\"f.reg\",\"Differences\":[{\"Name\":\"Svc\",\"Now\":{\"Start\":2,"
              "\"StartType\":\"Automatic\",\"DelayedAutoStart\":true,\"Shown\":\"2 - Automatic "
              "(Delayed Start)\"},\"InFile\":{\"Start\":3,\"StartType\":\"Manual\","
              "\"DelayedAutoStart\":false,\"Shown\":\"3 - Manual\"}}],"
              "\"NotOnThisComputer\":[\"Gone\"]}\n");

    EXPECT_EQ(history_json({{L"a.reg", L"D\\a.reg", L"backup", L"2024-01-31 23:59:59"}}, L"D"),
              "{\"Folder\":\"D\",\"Files\":[{\"Name\":\"a.reg\",\"Path\":\"D\\\\a.reg\","
              "\"Kind\":\"backup\",\"Modified\":\"2024-01-31 23:59:59\"}]}\n");

    ChangeOutcome outcome;
    outcome.status = ChangeStatus::partial;
    outcome.written.push_back(ValueTarget{L"HKLM\\S", L"Start", PathEnds::trimmed});
    outcome.already_set.push_back(L"Svc");
    outcome.failed.push_back(
        FailedTarget{ValueTarget{L"HKLM\\T", L"Start", PathEnds::trimmed}, L"denied"});
    outcome.backup_files.push_back(L"b.reg");
    EXPECT_EQ(change_outcome_json(outcome, 5, false),
              "{\"Changed\":true,\"Status\":\"Partial\",\"ExitCode\":5,\"WhatIf\":false,"
              "\"Written\":[{\"Path\":\"HKLM\\\\S\",\"Name\":\"Start\"}],\"AlreadySet\":[\"Svc\"],"
              "\"Failed\":[{\"Path\":\"HKLM\\\\T\",\"Name\":\"Start\",\"Message\":\"denied\"}],"
              "\"BackupFiles\":[\"b.reg\"]}\n");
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
