// What Properties offers: the startup types for a service and for a driver,
// the choice that shows what a service has now, the state buttons a state
// and the accepted controls allow, and the dependency trees one level at a time.
#include "core/service_properties_choices.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Start = PropertiesStartType;

std::vector<std::wstring> names_of(const std::vector<Start>& starts) {
    std::vector<std::wstring> names;
    for (Start start : starts)
        names.push_back(properties_start_type_name(start));
    return names;
}

TEST(PropertiesStartTypes, BootAndSystemAreOfferedToDriversOnly) {
    const std::vector<std::wstring> service = {L"Automatic (Delayed Start)", L"Automatic",
                                               L"Manual", L"Disabled"};
    std::vector<std::wstring> driver = service;
    driver.push_back(L"Boot");
    driver.push_back(L"System");
    const struct {
        std::optional<std::uint32_t> type;
        std::vector<std::wstring> offered;
    } cases[] = {
        {std::nullopt, service}, {0x10, service}, {0x20, service}, {0x50, service},
        {0x110, service},        {0x1, driver},   {0x2, driver},   {0x3, driver},
    };
    for (const auto& test : cases)
        EXPECT_EQ(names_of(offered_start_types(test.type)), test.offered)
            << (test.type ? *test.type : 0xFFFFFFFFu);
}

TEST(PropertiesStartTypes, ThePresentChoiceAndWhatEachChoiceWrites) {
    const struct {
        std::optional<std::uint32_t> start;
        bool delayed;
        std::optional<Start> shown;
    } present[] = {
        {0, false, Start::boot},      {1, false, Start::system},
        {2, false, Start::automatic}, {2, true, Start::delayed_automatic},
        {3, true, Start::manual},     {4, false, Start::disabled},
        {5, false, std::nullopt},     {std::nullopt, false, std::nullopt},
    };
    for (const auto& test : present)
        EXPECT_EQ(present_start_type(test.start, test.delayed), test.shown)
            << (test.start ? *test.start : 99) << " delayed " << test.delayed;

    const struct {
        Start start;
        StartTypeChoice writes;
        std::optional<StartChoice> table;
    } writes[] = {
        {Start::delayed_automatic, {2, 1u}, StartChoice::delayed_automatic},
        {Start::automatic, {2, 0u}, StartChoice::automatic},
        {Start::manual, {3, std::nullopt}, StartChoice::manual},
        {Start::disabled, {4, std::nullopt}, StartChoice::disabled},
        {Start::boot, {0, std::nullopt}, std::nullopt},
        {Start::system, {1, std::nullopt}, std::nullopt},
    };
    for (const auto& test : writes) {
        EXPECT_EQ(start_type_choice_of(test.start), test.writes)
            << testing::PrintToString(properties_start_type_name(test.start));
        EXPECT_EQ(table_choice_of(test.start), test.table);
        // Every choice shows itself again once written.
        EXPECT_EQ(present_start_type(test.writes.start, test.writes.delayed_autostart == 1u),
                  test.start);
    }
}

TEST(PropertiesStateButtons, FollowTheStateTheAcceptedControlsAndDisabled) {
    using State = ServiceState;
    constexpr std::uint32_t STOP = ACCEPTS_STOP;
    constexpr std::uint32_t PAUSE = ACCEPTS_PAUSE_CONTINUE;
    const struct {
        std::optional<State> state;
        std::uint32_t accepted;
        std::optional<std::uint32_t> start;
        StateButtons buttons; // start, stop, pause, resume
    } cases[] = {
        {State::stopped, 0, 3, {true, false, false, false}},
        {State::stopped, STOP | PAUSE, 2, {true, false, false, false}},
        {State::stopped, 0, 4, {false, false, false, false}}, // Disabled: the manager refuses
        {State::stopped, 0, std::nullopt, {true, false, false, false}},
        {State::running, 0, 3, {false, false, false, false}},
        {State::running, STOP, 3, {false, true, false, false}},
        {State::running, PAUSE, 3, {false, false, true, false}},
        {State::running, STOP | PAUSE, 4, {false, true, true, false}},
        {State::paused, STOP | PAUSE, 3, {false, true, false, true}},
        {State::paused, PAUSE, 3, {false, false, false, true}},
        {State::start_pending, STOP | PAUSE, 3, {false, false, false, false}},
        {State::stop_pending, STOP | PAUSE, 3, {false, false, false, false}},
        {State::pause_pending, STOP | PAUSE, 3, {false, false, false, false}},
        {State::continue_pending, STOP | PAUSE, 3, {false, false, false, false}},
        {std::nullopt, STOP | PAUSE, 3, {false, false, false, false}},
    };
    for (const auto& test : cases) {
        const StateButtons seen = state_buttons(test.state, test.accepted, test.start);
        EXPECT_EQ(seen, test.buttons)
            << "state " << (test.state ? static_cast<int>(*test.state) : 0) << " accepted "
            << test.accepted << " start " << (test.start ? *test.start : 99) << ": " << seen.start
            << seen.stop << seen.pause << seen.resume;
    }
}

std::vector<std::wstring> described(const std::vector<DependencyEntry>& entries) {
    std::vector<std::wstring> texts;
    for (const DependencyEntry& entry : entries)
        texts.push_back(entry.group ? L"group " + entry.name : entry.name);
    return texts;
}

// Main depends on Base, on the group Net ("+Net") and on the group Core
// (DependOnGroup); Top depends on Main by name (in other letters) and Side on
// Main's group; Loop and Back depend on each other.
class DependencyTrees : public testing::Test {
  protected:
    DependencyIndex index{{
        {L"Main", L"Core", {L"Base", L"+Net"}, {L"Core", L"net"}},
        {L"Base", L"", {}, {}},
        {L"NetA", L"Net", {}, {}},
        {L"netB", L"NET", {}, {}},
        {L"Top", L"", {L"MAIN"}, {}},
        {L"Side", L"", {}, {L"core"}},
        {L"Plus", L"", {L"+CORE"}, {}},
        {L"Loop", L"", {L"Back"}, {}},
        {L"Back", L"", {L"Loop"}, {}},
    }};
};

TEST_F(DependencyTrees, DependsOnListsServicesThenGroupsAndAGroupItsMembers) {
    EXPECT_EQ(described(index.depends_on({L"Main", false})),
              (std::vector<std::wstring>{L"Base", L"group Net", L"group Core"}));
    EXPECT_EQ(described(index.depends_on({L"Net", true})),
              (std::vector<std::wstring>{L"NetA", L"netB"}));
    EXPECT_EQ(described(index.depends_on({L"Base", false})), std::vector<std::wstring>{});
    EXPECT_EQ(described(index.depends_on({L"Gone", false})), std::vector<std::wstring>{});
    EXPECT_EQ(described(index.depends_on({L"loop", false})), std::vector<std::wstring>{L"Back"});
}

TEST_F(DependencyTrees, DependentsByNameComeBeforeThoseThroughTheGroup) {
    EXPECT_EQ(described(index.dependents({L"main", false})),
              (std::vector<std::wstring>{L"Top", L"Plus", L"Side"}));
    EXPECT_EQ(described(index.dependents({L"Net", true})), std::vector<std::wstring>{L"Main"});
    EXPECT_EQ(described(index.dependents({L"Base", false})), std::vector<std::wstring>{L"Main"});
    EXPECT_EQ(described(index.dependents({L"Top", false})), std::vector<std::wstring>{});
    // A loop: each is the other's dependent (the window stops opening there).
    EXPECT_EQ(described(index.dependents({L"Back", false})), std::vector<std::wstring>{L"Loop"});
}

} // namespace
