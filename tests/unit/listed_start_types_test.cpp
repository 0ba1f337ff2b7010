// How `list` shows a start type: the delayed and trigger starts as Windows'
// services console names them, and the Service Control Manager's start type
// beside the registry's where they differ.
#include "console_text/console_format.h"
#include "core/in_effect_texts.h"

#include <gtest/gtest.h>

namespace {

ListedService listed(std::uint32_t start, StartTypeExtras extras,
                     std::optional<std::uint32_t> in_effect) {
    return ListedService{L"Svc",     L"Shown",   WholeNumber::from_unsigned(start),
                         L"Stopped", L"svc.exe", extras,
                         in_effect,  L"About",   1ul};
}

TEST(ListedStartTypes, NamesAsWindowsServicesConsoleDoes) {
    struct Case {
        std::optional<std::uint32_t> start;
        StartTypeExtras extras;
        std::optional<std::wstring> named;
    };
    const Case cases[] = {
        {2, {true, false}, L"Automatic (Delayed Start)"},
        {2, {false, true}, L"Automatic (Trigger Start)"},
        {2, {true, true}, L"Automatic (Delayed Start, Trigger Start)"},
        {3, {false, true}, L"Manual (Trigger Start)"},
        {3, {true, false}, std::nullopt}, // a delayed flag counts only for Automatic
        {2, {false, false}, std::nullopt},
        {4, {false, true}, std::nullopt}, // Disabled: triggers start nothing
        {std::nullopt, {true, true}, std::nullopt},
    };
    for (const Case& test : cases)
        EXPECT_EQ(start_type_with_extras(test.start, test.extras), test.named)
            << (test.start ? *test.start : 99u);
}

TEST(ListedStartTypes, EachFormatCarriesTheExtrasAndTheStartTypeInEffect) {
    const std::vector<ListedService> services = {
        listed(2, {true, false}, 2u),            // delayed, the manager agrees
        listed(4, {false, true}, 3u),            // disabled in the registry only: Manual holds
        listed(3, {false, false}, std::nullopt), // the manager does not know it
    };
    EXPECT_EQ(
        list_text(services),
        L"Key  Start                          Status   In effect                 Display name  "
        L"Image path\n"
        L"Svc  2 - Automatic (Delayed Start)  Stopped  as the registry says      Shown         "
        L"svc.exe\n"
        L"Svc  4 - Disabled                   Stopped  Manual                    Shown         "
        L"svc.exe\n"
        L"Svc  3 - Manual                     Stopped  not known to the manager  Shown         "
        L"svc.exe\n");

    EXPECT_EQ(list_csv(services),
              L"Registry Key,Display Name,Current Start,ImagePath,Status,Description,Start,"
              L"Start Type,Delayed,Triggers,In Effect\r\n"
              L"Svc,Shown,2 - Automatic,svc.exe,Stopped,About,2,Automatic (Delayed Start),"
              L"true,false,2\r\n"
              L"Svc,Shown,4 - Disabled,svc.exe,Stopped,About,4,Disabled,false,true,3\r\n"
              L"Svc,Shown,3 - Manual,svc.exe,Stopped,About,3,Manual,false,false,\r\n");

    const std::string json = list_json(services);
    EXPECT_NE(json.find("\"StartType\":\"Disabled\",\"DelayedAutoStart\":false,"
                        "\"BinaryPathName\":\"svc.exe\",\"Description\":\"About\",\"Start\":4,"
                        "\"StartTypeLabel\":\"Disabled\",\"TriggerStart\":true,"
                        "\"StartTypeInEffect\":\"Manual\",\"StartInEffect\":3"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"StartType\":\"Automatic\",\"DelayedAutoStart\":true,"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"StartTypeLabel\":\"Automatic (Delayed Start)\",\"TriggerStart\":false,"
                        "\"StartTypeInEffect\":\"Automatic\",\"StartInEffect\":2"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"TriggerStart\":false,\"StartTypeInEffect\":null,\"StartInEffect\":null"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("{\"Name\":\"Svc\",\"DisplayName\":\"Shown\",\"Status\":\"Stopped\","),
              std::string::npos)
        << json;
}

} // namespace
