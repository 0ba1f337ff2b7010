// What the Service Control Manager uses beside the registry, as Properties,
// get-service and list say it: its start type where it differs, its delayed
// flag where it answers one, and words where the list had a dash.
#include "console_text/console_format.h"
#include "core/change_runner.h"
#include "core/service_details.h"
#include "core/start_type_in_effect.h"
#include "memory_computer.h"

#include <gtest/gtest.h>

namespace {

const std::wstring KEY = L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Svc";

std::wstring startup_row(const ServiceDetails& details) {
    for (const DetailRow& row : service_detail_rows(details))
        if (row.label == L"Startup type")
            return row.value;
    return L"(no row)";
}

// The registry's Start and DelayedAutostart against what the manager holds.
TEST(StartTypeInEffect, PropertiesSayWhatTheManagerUses) {
    struct Case {
        const char* name;
        std::uint32_t start;
        std::uint32_t delayed_autostart;
        std::optional<ManagerStartType> manager;
        std::wstring startup;
    };
    const Case cases[] = {
        {"boot refused for a service", 0, 0, ManagerStartType{3, std::nullopt},
         L"Boot (Windows uses Manual)"},
        {"agrees", 3, 0, ManagerStartType{3, std::nullopt}, L"Manual"},
        {"not known to the manager", 0, 0, std::nullopt, L"Boot"},
        {"manager says not delayed", 2, 1, ManagerStartType{2, false}, L"Automatic"},
        {"manager says delayed", 2, 0, ManagerStartType{2, true}, L"Automatic (Delayed Start)"},
        {"manager gives no delayed answer", 2, 1, ManagerStartType{2, std::nullopt},
         L"Automatic (Delayed Start)"},
        {"disabled in the registry only", 4, 0, ManagerStartType{2, true},
         L"Disabled (Windows uses Automatic)"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        MemoryComputer machine;
        machine.set_dword(KEY, L"Start", test.start);
        machine.set_dword(KEY, L"DelayedAutostart", test.delayed_autostart);
        if (test.manager)
            machine.manager[L"Svc"] = *test.manager;
        const std::optional<ServiceDetails> details = machine.service_details(L"Svc");
        ASSERT_TRUE(details);
        EXPECT_EQ(startup_row(*details), test.startup);
        EXPECT_NE(service_details_text(*details).find(L"Startup type: " + test.startup + L"\n"),
                  std::wstring::npos);
    }
}

// After Boot is refused for a service that is not a driver, get-service's
// JSON carries the registry's Boot and the manager's Manual.
TEST(StartTypeInEffect, GetServiceAfterARefusedBootCarriesBoth) {
    MemoryComputer machine;
    machine.set_dword(KEY, L"Type", 0x10);
    machine.set_dword(KEY, L"Start", 3);
    machine.manager[L"Svc"] = ManagerStartType{3, std::nullopt};
    machine.manager_takes_boot_only_for_drivers = true;
    ScriptedFrontEnd person;
    person.answers = {true, true};
    ChangeRunner runner(machine, person);
    runner.run(set_start_plan({L"Svc"}, WholeNumber::from_unsigned(0)));
    ASSERT_EQ(machine.value(KEY, L"Start"), dword_value(0));

    const std::optional<ServiceDetails> details = machine.service_details(L"Svc");
    ASSERT_TRUE(details);
    EXPECT_EQ(startup_row(*details), L"Boot (Windows uses Manual)");
    const std::string json = service_details_json(*details);
    EXPECT_NE(json.find("\"StartType\":\"Boot\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"StartTypeInEffect\":\"Manual\",\"StartInEffect\":3"), std::string::npos)
        << json;
}

TEST(StartTypeInEffect, TheListsColumnHasWordsForEachCase) {
    struct Case {
        std::optional<std::uint32_t> registry;
        std::optional<std::uint32_t> manager;
        std::wstring text;
    };
    const Case cases[] = {
        {3, 3, L"as the registry says"},
        {4, 3, L"Manual"},
        {0, 3, L"Manual"},
        {3, std::nullopt, L"not known to the manager"},
        {std::nullopt, 2, L"Automatic"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(in_effect_column_text(test.registry, test.manager), test.text)
            << (test.registry ? *test.registry : 99u);
}

TEST(StartTypeInEffect, DelayedIsTheManagersAnswerWhereItGivesOne) {
    EXPECT_TRUE(delayed_as_judged(std::nullopt, true));
    EXPECT_FALSE(delayed_as_judged(std::nullopt, false));
    EXPECT_FALSE(delayed_as_judged(false, true));
    EXPECT_TRUE(delayed_as_judged(true, false));
}

} // namespace
