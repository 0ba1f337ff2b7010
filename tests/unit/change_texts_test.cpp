#include "core/change_texts.h"

#include "core/restore_plan.h"
#include "registry_data/stored_value.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

ServiceWarning warning_of(WarningKinds kinds, std::wstring display_name = L"") {
    return ServiceWarning{L"Svc", {L"A reason."}, std::move(display_name), kinds};
}

StoredValue dword_of(std::uint8_t low) {
    return StoredValue{stored_type::dword, {low, 0, 0, 0}};
}

} // namespace

// The title names the kind of warning; "critical" only when a critical reason
// applies to any of the services in the box.
TEST(ServiceWarningTitle, NamesTheKindOfTheReasons) {
    const WarningKinds critical{.critical = true};
    const WarningKinds dependents{.dependents = true};
    const WarningKinds unusual{.unusual_value = true};
    const WarningKinds per_user{.per_user = true};
    const WarningKinds dependents_and_unusual{.dependents = true, .unusual_value = true};
    struct Case {
        std::vector<ServiceWarning> warnings;
        std::wstring title;
    };
    const std::vector<Case> cases = {
        {{warning_of(critical)}, L"Critical service warning"},
        {{warning_of(dependents), warning_of(critical)}, L"Critical service warning"},
        {{warning_of(dependents)}, L"Service dependents warning"},
        {{warning_of(dependents), warning_of(dependents)}, L"Service dependents warning"},
        {{warning_of(unusual)}, L"Unusual start value"},
        {{warning_of(per_user)}, L"Per-user service warning"},
        {{warning_of(dependents_and_unusual)}, L"Service warning"},
        {{warning_of(dependents), warning_of(per_user)}, L"Service warning"},
    };
    for (size_t index = 0; index < cases.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(service_warning_title(cases[index].warnings), cases[index].title);
    }
}

TEST(ServiceWarningText, NamesTheDisplayNameBesideTheKey) {
    EXPECT_EQ(service_with_display_name(L"Spooler", L"Print Spooler"), L"Print Spooler (Spooler)");
    EXPECT_EQ(service_with_display_name(L"Spooler", L""), L"Spooler");
    EXPECT_EQ(service_with_display_name(L"Spooler", L"Spooler"), L"Spooler");

    const std::vector<ServiceWarning> one = {warning_of({}, L"Print Spooler")};
    EXPECT_EQ(service_warning_text(one, 1),
              L"Windows records this about Print Spooler (Svc):\n\n\u2022 A reason.\n\n"
              L"Change its start type anyway?");
    const std::vector<ServiceWarning> two = {warning_of({}, L"Print Spooler"), warning_of({})};
    EXPECT_EQ(service_warning_text(two, 2),
              L"Windows records this about these services:\n\nPrint Spooler (Svc):\n"
              L"\u2022 A reason.\n\nSvc:\n\u2022 A reason.\n\nChange their start types anyway?");
}

// Start values carry their label in previews; other values and numbers
// outside the table stay plain.
TEST(HeldTextOf, LabelsKnownStartValuesOnly) {
    EXPECT_EQ(held_text_of(L"Start", dword_of(4)), L"4 (Disabled)");
    EXPECT_EQ(held_text_of(L"START", dword_of(0)), L"0 (Boot)");
    EXPECT_EQ(held_text_of(L"Start", dword_of(9)), L"9");
    EXPECT_EQ(held_text_of(L"Type", dword_of(4)), L"4");
    EXPECT_EQ(held_text_of(L"Start", std::nullopt), L"(no value)");
    const StoredValue text{stored_type::sz, {'4', 0, 0, 0}};
    EXPECT_EQ(held_text_of(L"Start", text), L"4");
}

TEST(RestorePreviewText, StartValuesCarryTheirLabels) {
    RestorePlan plan;
    plan.key = L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Svc";
    plan.changes = {{RestoreChangeKind::changed, L"Start", dword_of(4), dword_of(3)},
                    {RestoreChangeKind::changed, L"Type", dword_of(16), dword_of(32)}};
    EXPECT_EQ(restore_preview_text(plan, L"C:\\b.reg"),
              L"This will import:\nC:\\b.reg\n\ninto the key:\n" + plan.key +
                  L"\n\nValues that change (now \u2192 in the file):\n"
                  L"  Start: 4 (Disabled) \u2192 3 (Manual)\n  Type: 16 \u2192 32\n\nContinue?");
}

// A key of thousands of values: the preview lists the first names of those
// the file deletes and of those it leaves alone, and counts the rest.
TEST(RestorePreviewText, LongListsOfNamesEndInACount) {
    RestorePlan plan;
    plan.key = L"HKEY_CURRENT_USER\\Software\\Probe";
    std::wstring deleted_names;
    for (int index = 0; index < 100; ++index) {
        const std::wstring name = L"D" + std::to_wstring(index);
        plan.changes.push_back({RestoreChangeKind::deleted, name, dword_of(1), std::nullopt});
        if (index < 40)
            deleted_names += (index ? L", " : L"") + name;
    }
    plan.left_alone = {L"", L"Kept"};
    EXPECT_EQ(restore_preview_text(plan, L"C:\\b.reg"),
              L"This will import:\nC:\\b.reg\n\ninto the key:\n" + plan.key +
                  L"\n\nValues the file deletes: " + deleted_names +
                  L" and 60 more\n\nNot in the file, left alone: (Default), Kept\n\nContinue?");
}
