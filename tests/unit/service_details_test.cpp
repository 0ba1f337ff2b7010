#include "core/service_details.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

void put_dword(std::vector<std::uint8_t>& bytes, std::uint32_t number) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(number >> shift));
}

// FailureActions as Windows stores it: reset, two pointer fields, the count,
// the array field, then the type/delay pairs.
std::vector<std::uint8_t> failure_actions(std::uint32_t reset, std::uint32_t count,
                                          const std::vector<FailureAction>& actions) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t field : {reset, 0u, 0u, count, 0x14u})
        put_dword(bytes, field);
    for (const FailureAction& action : actions) {
        put_dword(bytes, action.type);
        put_dword(bytes, action.delay_ms);
    }
    return bytes;
}

StoredValue text_value(const std::wstring& text, std::uint32_t type = stored_type::sz) {
    StoredValue value{type, {}};
    for (wchar_t c : text) {
        value.bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        value.bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    value.bytes.push_back(0);
    value.bytes.push_back(0);
    return value;
}

// Items joined by NULs, with the closing double NUL.
StoredValue list_value(const std::vector<std::wstring>& items) {
    std::wstring joined;
    for (const std::wstring& item : items)
        joined += item + L'\0';
    return text_value(joined, stored_type::multi_sz);
}

struct FailureCase {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::optional<RecoveryActions> expected;
};

TEST(DecodeFailureActions, ReadsTheHeaderAndEachActionAndRefusesShortData) {
    const std::vector<FailureAction> three = {{1, 60000}, {1, 120000}, {0, 0}};
    std::vector<std::uint8_t> truncated = failure_actions(86400, 3, three);
    truncated.pop_back();
    std::vector<std::uint8_t> with_trailing = failure_actions(3600, 1, {{2, 5000}});
    with_trailing.push_back(7);
    const std::vector<FailureCase> cases = {
        {"three actions", failure_actions(86400, 3, three), RecoveryActions{86400, three}},
        {"no action", failure_actions(0, 0, {}), RecoveryActions{0, {}}},
        {"never reset", failure_actions(0xFFFFFFFF, 1, {{3, 1000}}),
         RecoveryActions{0xFFFFFFFF, {{3, 1000}}}},
        {"bytes after the array", with_trailing, RecoveryActions{3600, {{2, 5000}}}},
        {"one byte short", truncated, std::nullopt},
        {"count beyond the data", failure_actions(0, 2, {{1, 0}}), std::nullopt},
        {"huge count", failure_actions(0, 0xFFFFFFFF, {{1, 0}}), std::nullopt},
        {"header cut", std::vector<std::uint8_t>(19, 0), std::nullopt},
        {"empty", {}, std::nullopt},
    };
    for (const FailureCase& c : cases)
        EXPECT_EQ(decode_failure_actions(c.bytes), c.expected) << c.what;
}

TEST(FailureActionTexts, NameEachActionItsWaitAndItsPlace) {
    EXPECT_EQ(failure_action_text({0, 60000}), L"Take No Action");
    EXPECT_EQ(failure_action_text({1, 60000}), L"Restart the Service after 60 seconds");
    EXPECT_EQ(failure_action_text({2, 1000}), L"Restart the Computer after 1 second");
    EXPECT_EQ(failure_action_text({3, 1500}), L"Run a Program after 1500 ms");
    EXPECT_EQ(failure_action_text({9, 0}), L"Action 9 after 0 seconds");
    const std::vector<std::pair<std::pair<size_t, size_t>, std::wstring>> labels = {
        {{0, 1}, L"First failure"},       {{1, 2}, L"Second failure"},
        {{2, 3}, L"Subsequent failures"}, {{2, 4}, L"Failure 3"},
        {{3, 4}, L"Failure 4 and later"},
    };
    for (const auto& [place, label] : labels)
        EXPECT_EQ(failure_label(place.first, place.second), label);
    EXPECT_EQ(reset_period_text(86400), L"86400 seconds (1 day)");
    EXPECT_EQ(reset_period_text(172800), L"172800 seconds (2 days)");
    EXPECT_EQ(reset_period_text(0), L"0 seconds");
    EXPECT_EQ(reset_period_text(0xFFFFFFFF), L"never");
}

struct TypeCase {
    std::uint32_t type;
    PerUserKind kind;
    std::wstring text;
};

TEST(ServiceTypeText, NamesTheBitsAndThePerUserKind) {
    const std::vector<TypeCase> cases = {
        {0x10, PerUserKind::none, L"0x00000010: own process"},
        {0x20, PerUserKind::none, L"0x00000020: shared process"},
        {0x1, PerUserKind::none, L"0x00000001: kernel driver"},
        {0x2, PerUserKind::none, L"0x00000002: file system driver"},
        {0x50, PerUserKind::template_service,
         L"0x00000050: own process, per-user template (USER_SERVICE)"},
        {0x60, PerUserKind::template_service,
         L"0x00000060: shared process, per-user template (USER_SERVICE)"},
        {0xE0, PerUserKind::instance,
         L"0x000000E0: shared process, per-user instance (USERSERVICE_INSTANCE)"},
        {0x110, PerUserKind::none, L"0x00000110: own process, interactive"},
        {0, PerUserKind::none, L"0x00000000"},
    };
    for (const TypeCase& c : cases) {
        EXPECT_EQ(per_user_kind(c.type), c.kind) << c.type;
        EXPECT_EQ(service_type_text(c.type), c.text);
    }
}

TEST(NumberNames, SidTypesProtectionAndStartTypes) {
    EXPECT_EQ(service_sid_type_name(0), L"None");
    EXPECT_EQ(service_sid_type_name(1), L"Unrestricted");
    EXPECT_EQ(service_sid_type_name(3), L"Restricted");
    EXPECT_EQ(service_sid_type_name(2), L"Unknown (2)");
    EXPECT_EQ(launch_protected_name(0), L"None");
    EXPECT_EQ(launch_protected_name(1), L"Windows");
    EXPECT_EQ(launch_protected_name(2), L"Windows Light");
    EXPECT_EQ(launch_protected_name(3), L"Antimalware Light");
    EXPECT_EQ(launch_protected_name(4), L"Unknown (4)");
    struct StartCase {
        std::optional<std::uint32_t> start;
        bool delayed;
        bool triggers;
        std::wstring name;
    };
    const std::vector<StartCase> starts = {
        {2, true, false, L"Automatic (Delayed Start)"},
        {2, false, true, L"Automatic (Trigger Start)"},
        {2, true, true, L"Automatic (Delayed Start, Trigger Start)"},
        {2, false, false, L"Automatic"},
        {3, true, false, L"Manual"}, // the delayed flag counts with Automatic only
        {3, false, true, L"Manual (Trigger Start)"},
        {4, false, false, L"Disabled"},
        {0, false, false, L"Boot"},
        {1, false, false, L"System"},
        {7, false, false, L"7"},
        {std::nullopt, true, true, L"Not set"},
    };
    for (const StartCase& c : starts)
        EXPECT_EQ(services_console_start_type(c.start, c.delayed, c.triggers), c.name) << c.name;
}

// A service, a group it belongs to, and services that depend on it by name,
// through its group ("+Group" in DependOnService and DependOnGroup) or not at all.
class ServiceDetailsFromValues : public ::testing::Test {
  protected:
    std::vector<NamedStoredValue> own = {
        {L"DisplayName", text_value(L"Sample Service")},
        {L"Description", text_value(L"Does sample things")},
        {L"ImagePath", text_value(L"%SystemRoot%\\sample.exe -k", stored_type::expand_sz)},
        {L"ObjectName", text_value(L"NT AUTHORITY\\LocalService")},
        {L"Group", text_value(L"SampleGroup")},
        {L"Start", dword_value(2)},
        {L"delayedautostart", dword_value(1)}, // names compare as the registry compares them
        {L"Type", dword_value(0x50)},
        {L"DependOnService", list_value({L"RpcSs", L"+NetGroup", L""})},
        {L"DependOnGroup", list_value({L"netgroup", L"EmptyGroup"})},
        {L"FailureActions", {stored_type::binary, failure_actions(86400, 1, {{1, 60000}})}},
        {L"FailureCommand", text_value(L"notify.exe")},
        {L"ServiceSidType", dword_value(3)},
        {L"RequiredPrivileges",
         list_value({L"SeChangeNotifyPrivilege", L"SeCreateGlobalPrivilege"})},
        {L"LaunchProtected", dword_value(2)},
    };
    std::vector<ServiceLinks> links = {
        {L"Sample", L"SampleGroup", {L"RpcSs", L"+NetGroup"}, {L"netgroup", L"EmptyGroup"}},
        {L"Zeta", L"", {L"SAMPLE"}, {}},
        {L"Alpha", L"", {L"sample"}, {L"SampleGroup"}},
        {L"ByGroup", L"", {L"+samplegroup"}, {}},
        {L"ByGroupList", L"", {}, {L"SampleGroup"}},
        {L"Member2", L"NetGroup", {}, {}},
        {L"Member1", L"netGROUP", {}, {}},
        {L"Unrelated", L"Other", {L"RpcSs", L"+Sample"}, {}},
    };
};

TEST_F(ServiceDetailsFromValues, ReadsEveryFactAndBothWaysOfDependencies) {
    const ServiceDetails details = service_details_from_values(L"Sample", own, links);
    EXPECT_EQ(details.display_name, L"Sample Service");
    EXPECT_EQ(details.description, L"Does sample things");
    EXPECT_EQ(details.image_path, L"%SystemRoot%\\sample.exe -k");
    EXPECT_EQ(details.object_name, L"NT AUTHORITY\\LocalService");
    EXPECT_EQ(details.start, 2u);
    EXPECT_TRUE(details.delayed);
    EXPECT_EQ(details.type, 0x50u);
    EXPECT_EQ(details.depends_on_services, std::vector<std::wstring>{L"RpcSs"});
    const std::vector<GroupMembers> groups = {{L"NetGroup", {L"Member1", L"Member2"}},
                                              {L"EmptyGroup", {}}};
    EXPECT_EQ(details.depends_on_groups, groups);
    EXPECT_EQ(details.dependents, (std::vector<std::wstring>{L"Alpha", L"Zeta"}));
    EXPECT_EQ(details.dependents_through_group,
              (std::vector<std::wstring>{L"ByGroup", L"ByGroupList"}));
    EXPECT_EQ(details.recovery, (RecoveryActions{86400, {{1, 60000}}}));
    EXPECT_FALSE(details.recovery_unreadable);
    EXPECT_EQ(details.failure_command, L"notify.exe");
    EXPECT_EQ(details.sid_type, 3u);
    EXPECT_EQ(details.required_privileges,
              (std::vector<std::wstring>{L"SeChangeNotifyPrivilege", L"SeCreateGlobalPrivilege"}));
    EXPECT_EQ(details.launch_protected, 2u);
}

TEST_F(ServiceDetailsFromValues, RowsSayEachFactInWords) {
    ServiceDetails details = service_details_from_values(L"Sample", own, links);
    details.state = ServiceState::running;
    details.process_id = 4242;
    const std::vector<DetailRow> expected = {
        {L"Service name", L"Sample"},
        {L"Display name", L"Sample Service"},
        {L"Description", L"Does sample things"},
        {L"Path to executable", L"%SystemRoot%\\sample.exe -k"},
        {L"Log on as", L"NT AUTHORITY\\LocalService"},
        {L"Startup type", L"Automatic (Delayed Start)"},
        {L"Service status", L"Running"},
        {L"Process ID", L"4242"},
        {L"Service type", L"0x00000050: own process, per-user template (USER_SERVICE)"},
        {L"Group", L"SampleGroup"},
        {L"Depends on", L"RpcSs"},
        {L"Depends on groups", L"NetGroup (Member1, Member2), EmptyGroup (no members)"},
        {L"Dependents", L"Alpha, Zeta"},
        {L"Dependents through its group", L"ByGroup, ByGroupList"},
        {L"First failure", L"Restart the Service after 60 seconds"},
        {L"Reset fail count after", L"86400 seconds (1 day)"},
        {L"Program to run", L"notify.exe"},
        {L"Service SID type", L"Restricted"},
        {L"Required privileges", L"SeChangeNotifyPrivilege, SeCreateGlobalPrivilege"},
        {L"Protection", L"Windows Light"},
    };
    EXPECT_EQ(service_detail_rows(details), expected);
}

TEST(ServiceDetailRows, AKeyWithNothingButItsNameSaysSo) {
    const std::vector<NamedStoredValue> values = {
        {L"FailureActions", {stored_type::binary, {1, 2, 3}}},
        {L"Start", text_value(L"2")}, // a start type must be a DWORD to count
    };
    const std::vector<DetailRow> expected = {
        {L"Service name", L"Bare"},
        {L"Display name", L"(none)"},
        {L"Description", L"(none)"},
        {L"Path to executable", L"(none)"},
        {L"Log on as", L"LocalSystem"},
        {L"Startup type", L"Not set"},
        {L"Service status", L"Not known to the Service Control Manager"},
        {L"Process ID", L"(none)"},
        {L"Service type", L"Not set"},
        {L"Group", L"(none)"},
        {L"Depends on", L"(none)"},
        {L"Depends on groups", L"(none)"},
        {L"Dependents", L"(none)"},
        {L"Dependents through its group", L"(none)"},
        {L"Recovery", L"FailureActions cannot be read"},
        {L"Service SID type", L"Not set"},
        {L"Required privileges", L"(none)"},
        {L"Protection", L"Not set"},
    };
    EXPECT_EQ(service_detail_rows(service_details_from_values(L"Bare", values, {})), expected);
}

} // namespace
