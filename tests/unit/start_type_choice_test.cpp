#include "core/start_type_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::wstring_view SERVICES = L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\";

std::wstring service_of(const ValueTarget& target) {
    EXPECT_EQ(target.path.substr(0, SERVICES.size()), SERVICES);
    EXPECT_EQ(target.ends, PathEnds::exact);
    return target.path.substr(SERVICES.size());
}

// A plan in a few words: its kind, then each change as "{service}\{name}={number}",
// or the value editor's fields as "{service}\{name} <- {text}".
std::vector<std::wstring> described(const ChangePlan& plan) {
    std::vector<std::wstring> lines;
    switch (plan.kind) {
    case ChangeKind::apply_dword:
        lines.emplace_back(L"apply");
        break;
    case ChangeKind::set_start:
        lines.emplace_back(L"set start");
        break;
    default:
        lines.emplace_back(L"other");
    }
    if (plan.typed) {
        lines.push_back(service_of(plan.typed->target) + L"\\" + plan.typed->target.name + L" <- " +
                        plan.typed->value_text);
        EXPECT_TRUE(plan.typed->created_is_unexpected);
    }
    for (const ValueChange& change : plan.changes) {
        EXPECT_FALSE(change.unfit_number);
        EXPECT_FALSE(change.left_by_program);
        const std::vector<std::uint8_t>& bytes = change.new_value->bytes;
        EXPECT_EQ(change.new_value->type, stored_type::dword);
        EXPECT_EQ(bytes.size(), 4u);
        const std::uint32_t number =
            bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
        lines.push_back(service_of(change.target) + L"\\" + change.target.name + L"=" +
                        std::to_wstring(number));
    }
    return lines;
}

std::optional<WholeNumber> delay(std::uint64_t value) {
    return WholeNumber::from_unsigned(value);
}
constexpr std::optional<WholeNumber> NO_VALUE = std::nullopt;

TEST(StartTypeChoice, TheTableMenuTurnsAChoiceIntoOnePlan) {
    struct Case {
        const char* what;
        std::vector<ChosenService> selected;
        StartChoice choice;
        std::vector<std::wstring> expected;
    };
    const std::vector<Case> cases = {
        {"one row, disabled: the value editor's Apply",
         {{L"Svc", delay(1)}},
         StartChoice::disabled,
         {L"apply", L"Svc\\Start <- Disabled (4)"}},
        {"one row, manual",
         {{L"Svc", NO_VALUE}},
         StartChoice::manual,
         {L"apply", L"Svc\\Start <- Manual (3)"}},
        {"one row, automatic, no delay value",
         {{L"Svc", NO_VALUE}},
         StartChoice::automatic,
         {L"apply", L"Svc\\Start <- Automatic (2)"}},
        {"one row, automatic, delay 0",
         {{L"Svc", delay(0)}},
         StartChoice::automatic,
         {L"apply", L"Svc\\Start <- Automatic (2)"}},
        {"one row, automatic ends a delay",
         {{L"Svc", delay(1)}},
         StartChoice::automatic,
         {L"set start", L"Svc\\Start=2", L"Svc\\DelayedAutostart=0"}},
        {"any delay but 0 counts as set",
         {{L"Svc", delay(0x100000000)}},
         StartChoice::automatic,
         {L"set start", L"Svc\\Start=2", L"Svc\\DelayedAutostart=0"}},
        {"one row, delayed",
         {{L"Svc", NO_VALUE}},
         StartChoice::delayed_automatic,
         {L"set start", L"Svc\\Start=2", L"Svc\\DelayedAutostart=1"}},
        {"one row, delayed again",
         {{L"Svc", delay(1)}},
         StartChoice::delayed_automatic,
         {L"set start", L"Svc\\Start=2", L"Svc\\DelayedAutostart=1"}},
        {"several rows, disabled: the delay is left alone",
         {{L"A", delay(1)}, {L"B", NO_VALUE}},
         StartChoice::disabled,
         {L"set start", L"A\\Start=4", L"B\\Start=4"}},
        {"several rows, automatic, none delayed",
         {{L"A", NO_VALUE}, {L"B", delay(0)}},
         StartChoice::automatic,
         {L"set start", L"A\\Start=2", L"B\\Start=2"}},
        {"several rows, automatic clears only the delays set",
         {{L"A", NO_VALUE}, {L"B", delay(1)}, {L"C", delay(0)}, {L"D", delay(2)}},
         StartChoice::automatic,
         {L"set start", L"A\\Start=2", L"B\\Start=2", L"B\\DelayedAutostart=0", L"C\\Start=2",
          L"D\\Start=2", L"D\\DelayedAutostart=0"}},
        {"several rows, delayed sets every one",
         {{L"A", NO_VALUE}, {L"B", delay(1)}},
         StartChoice::delayed_automatic,
         {L"set start", L"A\\Start=2", L"A\\DelayedAutostart=1", L"B\\Start=2",
          L"B\\DelayedAutostart=1"}},
        {"key names are kept exactly",
         {{L" Svc ", NO_VALUE}},
         StartChoice::manual,
         {L"apply", L" Svc \\Start <- Manual (3)"}},
    };
    for (const Case& item : cases)
        EXPECT_EQ(described(table_start_type_plan(item.selected, item.choice)), item.expected)
            << item.what;
}

// The console names any number, and its words carry the same delayed rule.
TEST(StartTypeChoice, SetStartWritesTheDelayOnlyWhereTheChoiceNeedsIt) {
    struct Case {
        const char* what;
        StartTypeChoice choice;
        std::vector<ChosenService> services;
        std::vector<std::wstring> expected;
    };
    const std::vector<Case> cases = {
        {"one service, automatic, none delayed: no apply plan here",
         {2, 0u},
         {{L"Svc", NO_VALUE}},
         {L"set start", L"Svc\\Start=2"}},
        {"a number says nothing of the delay",
         {2, std::nullopt},
         {{L"Svc", delay(1)}},
         {L"set start", L"Svc\\Start=2"}},
        {"boot",
         {0, std::nullopt},
         {{L"A", NO_VALUE}, {L"B", delay(1)}},
         {L"set start", L"A\\Start=0", L"B\\Start=0"}},
        {"automatic",
         {2, 0u},
         {{L"A", delay(1)}, {L"B", NO_VALUE}},
         {L"set start", L"A\\Start=2", L"A\\DelayedAutostart=0", L"B\\Start=2"}},
        {"delayed",
         {2, 1u},
         {{L"A", delay(0)}},
         {L"set start", L"A\\Start=2", L"A\\DelayedAutostart=1"}},
    };
    for (const Case& item : cases) {
        const ChangePlan plan = set_start_type_plan(item.services, item.choice);
        EXPECT_EQ(described(plan), item.expected) << item.what;
        EXPECT_EQ(plan.number, WholeNumber::from_unsigned(item.choice.start)) << item.what;
    }
}

// One row and a plain choice is exactly what the value editor's Apply builds
// when the selected service's path, "Start" and the entry stand in its fields.
TEST(StartTypeChoice, OnePlainRowIsTheValueEditorsApply) {
    const std::vector<std::pair<StartChoice, std::wstring>> cases = {
        {StartChoice::disabled, L"Disabled (4)"},
        {StartChoice::manual, L"Manual (3)"},
        {StartChoice::automatic, L"Automatic (2)"}};
    for (const auto& [choice, entry] : cases) {
        const ValueTarget typed_target{std::wstring(SERVICES) + L"Spooler", L"Start",
                                       PathEnds::exact};
        const ChangePlan by_editor = apply_dword_plan(TypedDword{typed_target, entry, true});
        const ChangePlan by_menu = table_start_type_plan({{L"Spooler", NO_VALUE}}, choice);
        EXPECT_EQ(by_menu.kind, by_editor.kind);
        ASSERT_TRUE(by_menu.typed);
        EXPECT_EQ(by_menu.typed->target, by_editor.typed->target);
        EXPECT_EQ(by_menu.typed->value_text, by_editor.typed->value_text);
        EXPECT_EQ(by_menu.typed->created_is_unexpected, by_editor.typed->created_is_unexpected);
        EXPECT_TRUE(by_menu.changes.empty());
        EXPECT_EQ(by_menu.number, by_editor.number);
    }
}

TEST(StartTypeChoice, ANumberIsShownAsItsEntryOrItsDigits) {
    EXPECT_EQ(start_value_entry(WholeNumber::from_unsigned(4)), L"Disabled (4)");
    EXPECT_EQ(start_value_entry(WholeNumber::from_unsigned(0)), L"Boot (0) - drivers only");
    EXPECT_EQ(start_value_entry(WholeNumber::from_unsigned(7)), L"7");
    EXPECT_EQ(start_value_entry(WholeNumber::from_signed(-1)), L"-1");
}

// Only a choice that ends a delay needs the services' DelayedAutostart read.
TEST(StartTypeChoice, OnlyEndingADelayReadsIt) {
    EXPECT_TRUE(choice_reads_delayed_autostart(start_type_choice(StartChoice::automatic)));
    EXPECT_FALSE(choice_reads_delayed_autostart(start_type_choice(StartChoice::delayed_automatic)));
    EXPECT_FALSE(choice_reads_delayed_autostart(start_type_choice(StartChoice::manual)));
    EXPECT_FALSE(choice_reads_delayed_autostart(start_type_choice(StartChoice::disabled)));
}

} // namespace
