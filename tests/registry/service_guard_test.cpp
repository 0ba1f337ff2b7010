// The critical-service guard over services made in the prefix: each records
// one thing Windows looks at (ErrorControl, SafeBoot\Minimal, dependents, a
// boot driver, a per-user instance), read back by the real guard.
#include "system/service_guard.h"
#include "system/kept_registry_keys.h"
#include "support/registry_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const std::wstring SERVICES = L"SYSTEM\\CurrentControlSet\\Services\\";
const std::wstring MINIMAL = L"SYSTEM\\CurrentControlSet\\Control\\SafeBoot\\Minimal\\";
const std::wstring SAFE_MODE =
    L" is listed under SafeBoot\\Minimal: Windows needs it even in Safe Mode.";

WholeNumber number(unsigned value) {
    return WholeNumber::from_unsigned(value);
}

class ServiceGuardTest : public ::testing::Test {
  protected:
    TestKey& service(const std::wstring& name, DWORD start, DWORD error_control = 1) {
        keys_.push_back(std::make_unique<TestKey>(HKEY_LOCAL_MACHINE, SERVICES + name));
        keys_.back()->set_dword(L"Start", start);
        keys_.back()->set_dword(L"ErrorControl", error_control);
        keys_.back()->set_dword(L"Type", 0x10);
        return *keys_.back();
    }
    void safe_boot_entry(const std::wstring& name) {
        keys_.push_back(std::make_unique<TestKey>(HKEY_LOCAL_MACHINE, MINIMAL + name));
        keys_.back()->set_text(L"", L"Service");
    }

    std::vector<std::unique_ptr<TestKey>> keys_;
};

} // namespace

TEST(ServiceOfStartValue, OnlyTheStartValueOfAKeyDirectlyUnderServices) {
    struct Case {
        std::wstring path;
        std::wstring name;
        std::optional<std::wstring> service;
    };
    const std::vector<Case> cases = {
        {L"HKEY_LOCAL_MACHINE\\" + SERVICES + L"Spooler", L"Start", L"Spooler"},
        {L"hklm/system/currentcontrolset/services/Spooler", L"START", L"Spooler"},
        {L"Computer\\HKLM:\\" + SERVICES + L"Name With Blank", L"start", L"Name With Blank"},
        {L"HKLM\\" + SERVICES + L"Spooler", L"ErrorControl", std::nullopt},
        {L"HKLM\\" + SERVICES + L"Spooler\\Parameters", L"Start", std::nullopt},
        {L"HKLM\\" + SERVICES, L"Start", std::nullopt},
        {L"HKCU\\" + SERVICES + L"Spooler", L"Start", std::nullopt},
        {L"HKLM\\SYSTEM\\ControlSet001\\Services\\Spooler", L"Start", std::nullopt},
        {SERVICES + L"Spooler", L"Start", std::nullopt}, // no root: not a path at all
    };
    for (const Case& test : cases)
        EXPECT_EQ(service_of_start_value(test.path, test.name), test.service)
            << testing::PrintToString(test.path);
}

TEST(JoinNamesAtMost, TenNamesThenHowManyMore) {
    std::vector<std::wstring> names;
    for (int index = 1; index <= 13; ++index)
        names.push_back(L"S" + std::to_wstring(index));
    EXPECT_EQ(join_names_at_most({}), L"");
    EXPECT_EQ(join_names_at_most({L"A"}), L"A");
    EXPECT_EQ(join_names_at_most({L"A", L"B", L"C"}), L"A, B and C");
    EXPECT_EQ(join_names_at_most(std::vector<std::wstring>(names.begin(), names.begin() + 10)),
              L"S1, S2, S3, S4, S5, S6, S7, S8, S9 and S10");
    EXPECT_EQ(join_names_at_most(names), L"S1, S2, S3, S4, S5, S6, S7, S8, S9, S10 and 3 more");
}

TEST_F(ServiceGuardTest, EachRecordedFactGivesItsReason) {
    service(L"DorvanelGuardPlain", 3);
    service(L"DorvanelGuardSevere", 3, 2);
    service(L"DorvanelGuardCritical", 2, 3).set_text(L"DisplayName", L"Dorvanel Guard Critical");
    service(L"DorvanelGuardSafe", 3);
    safe_boot_entry(L"DorvanelGuardSafe");
    service(L"DorvanelGuardSafeCase", 3);
    safe_boot_entry(L"dorvanelguardSAFECASE"); // names compare without case
    service(L"DorvanelGuardGrouped", 3).set_text(L"Group", L"DorvanelGuardGroup");
    safe_boot_entry(L"DorvanelGuardGroup");
    service(L"DorvanelGuardBoot", 0);
    service(L"DorvanelGuardSystem", 1);
    // Dependents: eleven by name, one by "+Group" in DependOnService, one by DependOnGroup.
    service(L"DorvanelGuardBase", 3).set_text(L"Group", L"DorvanelGuardBaseGroup");
    for (int index = 1; index <= 11; ++index)
        service(L"DorvanelGuardUses" + std::wstring(index < 10 ? L"0" : L"") +
                    std::to_wstring(index),
                3)
            .set_multi_text(L"DependOnService", {L"RpcSs", L"dorvanelguardbase"});
    service(L"DorvanelGuardUsesMarkedGroup", 3)
        .set_multi_text(L"DependOnService", {L"+DorvanelGuardBaseGroup"});
    service(L"DorvanelGuardUsesGrouped", 3)
        .set_multi_text(L"DependOnGroup", {L"DorvanelGuardGroup"});
    // A per-user template and its instance.
    service(L"DorvanelGuardUser", 3).set_dword(L"Type", 0x60);
    service(L"DorvanelGuardUser_4f2a1", 3).set_dword(L"Type", 0xE0);

    struct Case {
        std::wstring service;
        unsigned new_value;
        std::vector<std::wstring> reasons; // empty: no warning at all
        WarningKinds kinds;
    };
    const WarningKinds critical{.critical = true};
    const std::wstring base_dependents =
        L"Other services depend on it: DorvanelGuardUses01, DorvanelGuardUses02, "
        L"DorvanelGuardUses03, DorvanelGuardUses04, DorvanelGuardUses05, DorvanelGuardUses06, "
        L"DorvanelGuardUses07, DorvanelGuardUses08, DorvanelGuardUses09, DorvanelGuardUses10 and 1 "
        L"more.";
    const std::vector<Case> cases = {
        {L"DorvanelGuardPlain", 4, {}},
        {L"DorvanelGuardPlain", 2, {}},
        {L"DorvanelGuardPlain",
         9,
         {L"9 is not a start type Windows knows (those are 0 to 4)."},
         {.unusual_value = true}},
        {L"DorvanelGuardSevere",
         4,
         {L"If it fails to start, Windows abandons this startup and, where it can, starts with the "
          L"last configuration that worked; when that configuration is already in use, it "
          L"continues."},
         critical},
        {L"DorvanelGuardCritical",
         3,
         {L"If it fails to start, Windows abandons this startup and, where it can, starts with the "
          L"last configuration that worked."},
         critical},
        {L"DorvanelGuardCritical", 2, {}}, // unchanged: nothing to warn about
        {L"DorvanelGuardSafe", 4, {L"It" + SAFE_MODE}, critical},
        {L"DorvanelGuardGrouped",
         4,
         {L"Its group \"DorvanelGuardGroup\"" + SAFE_MODE,
          L"Other services depend on it through its group \"DorvanelGuardGroup\": "
          L"DorvanelGuardUsesGrouped."},
         {.critical = true, .dependents = true}},
        {L"DorvanelGuardBoot",
         4,
         {L"It starts now as a boot driver; set to 4 (Disabled) it would no longer be loaded at "
          L"startup."},
         critical},
        {L"DorvanelGuardSystem",
         3,
         {L"It starts now as a system driver; set to 3 (Manual) it would no longer be loaded at "
          L"startup."},
         critical},
        {L"DorvanelGuardSystem", 2, {}},
        {L"DorvanelGuardBase",
         4,
         {base_dependents, L"Other services depend on it through its group "
                           L"\"DorvanelGuardBaseGroup\": DorvanelGuardUsesMarkedGroup."},
         {.dependents = true}},
        {L"DorvanelGuardUser_4f2a1",
         4,
         {L"It is a per-user service instance: Windows recreates it from the template "
          L"DorvanelGuardUser at each sign-in, so change DorvanelGuardUser instead."},
         {.per_user = true}},
        {L"DorvanelGuardUser", 4, {}},
        {L"DorvanelGuardNoSuchKey", 4, {}},
        {L"DorvanelGuardSafeCase", 4, {L"It" + SAFE_MODE}, critical},
    };
    // Read alone, and through the keys a command keeps open: the same answers.
    KeptRegistryKeys kept;
    const KeptRegistryKeys::Hold hold = kept.hold();
    for (KeptRegistryKeys* through : {static_cast<KeptRegistryKeys*>(nullptr), &kept})
        for (const Case& test : cases) {
            SCOPED_TRACE(testing::PrintToString(test.service) + " -> " +
                         std::to_string(test.new_value) + (through ? " (kept keys)" : ""));
            auto warnings = service_guard_warnings({{test.service, number(test.new_value)}},
                                                   local_roots(), through);
            if (test.reasons.empty()) {
                EXPECT_TRUE(warnings.empty());
                continue;
            }
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0].service, test.service);
            EXPECT_EQ(warnings[0].reasons, test.reasons);
            EXPECT_TRUE(warnings[0].kinds == test.kinds);
        }

    // Several changes at once: one warning each for those with reasons, in order.
    auto warnings = service_guard_warnings({{L"DorvanelGuardCritical", number(4)},
                                            {L"DorvanelGuardPlain", number(4)},
                                            {L"DorvanelGuardSafe", number(4)}});
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].service, L"DorvanelGuardCritical");
    EXPECT_EQ(warnings[0].display_name, L"Dorvanel Guard Critical");
    EXPECT_EQ(warnings[1].service, L"DorvanelGuardSafe");
}

TEST_F(ServiceGuardTest, EveryReasonThatHoldsIsListedTogether) {
    service(L"DorvanelGuardAll", 0, 3).set_text(L"Group", L"DorvanelGuardAllGroup");
    safe_boot_entry(L"DorvanelGuardAll");
    service(L"DorvanelGuardAllUser", 3).set_multi_text(L"DependOnService", {L"DorvanelGuardAll"});
    auto warnings = service_guard_warnings({{L"DorvanelGuardAll", number(4)}});
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].reasons,
              (std::vector<std::wstring>{
                  L"It" + SAFE_MODE,
                  L"If it fails to start, Windows abandons this startup and, where it can, starts "
                  L"with the last configuration that worked.",
                  L"It starts now as a boot driver; set to 4 (Disabled) it would no longer be "
                  L"loaded at startup.",
                  L"Other services depend on it: DorvanelGuardAllUser."}));
}
