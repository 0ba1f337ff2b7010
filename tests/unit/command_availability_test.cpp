#include "core/command_availability.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

const Availability ENABLED{true, std::nullopt};
const Availability GREYED{false, std::nullopt};
const Availability TICKED{true, true};
const Availability UNTICKED{true, false};
const Availability GREYED_UNTICKED{false, false};

// A table of 40 rows, 3 selected, all Manual, sorted by Display Name in
// reverse, only the running services shown, with something to undo, a value shown and a backups
// folder.
WindowFacts busy_table() {
    WindowFacts facts;
    facts.rows = 40;
    facts.selected = 3;
    facts.selection_start = StartChoice::manual;
    facts.sort_column = ServiceColumn::display;
    facts.sort_reverse = true;
    facts.filter = ServiceFilter{std::nullopt, RunState::running};
    facts.can_undo = true;
    facts.has_current_value = true;
    facts.can_open_backups_folder = true;
    facts.can_connect = true;
    facts.on_another_computer = true;
    return facts;
}

// The same table with nothing selected.
WindowFacts nothing_selected() {
    WindowFacts facts = busy_table();
    facts.selected = 0;
    facts.selection_start.reset();
    return facts;
}

// A window with nothing listed, nothing selected, in the order found.
WindowFacts empty_window() {
    return WindowFacts{};
}

} // namespace

void PrintTo(const Availability& availability, std::ostream* out) {
    *out << (availability.enabled ? "enabled" : "greyed");
    if (availability.checked)
        *out << (*availability.checked ? ", ticked" : ", unticked");
}

namespace {

TEST(CommandAvailability, EachCommandFollowsItsFacts) {
    struct Case {
        Action action;
        Availability with_everything;
        Availability with_nothing_selected;
        Availability with_nothing;
    };
    const std::vector<Case> cases = {
        {Action::export_csv, ENABLED, ENABLED, GREYED},
        {Action::connect_another, ENABLED, ENABLED, GREYED},
        {Action::connect_this, ENABLED, ENABLED, GREYED},
        {Action::export_policy_template, ENABLED, ENABLED, GREYED},
        {Action::exit, ENABLED, ENABLED, ENABLED},
        {Action::copy_rows, ENABLED, GREYED, GREYED},
        {Action::select_all, ENABLED, ENABLED, GREYED},
        {Action::find, ENABLED, ENABLED, ENABLED},
        {Action::copy_current_value, ENABLED, ENABLED, GREYED},
        {Action::refresh, ENABLED, ENABLED, ENABLED},
        {Action::sort_by_key, UNTICKED, UNTICKED, UNTICKED},
        {Action::sort_by_display, TICKED, TICKED, UNTICKED},
        {Action::sort_by_start, UNTICKED, UNTICKED, UNTICKED},
        {Action::sort_by_image, UNTICKED, UNTICKED, UNTICKED},
        {Action::sort_by_status, UNTICKED, UNTICKED, UNTICKED},
        {Action::sort_reverse, TICKED, TICKED, GREYED_UNTICKED},
        {Action::show_all, UNTICKED, UNTICKED, TICKED},
        {Action::show_automatic, UNTICKED, UNTICKED, UNTICKED},
        {Action::show_manual, UNTICKED, UNTICKED, UNTICKED},
        {Action::show_disabled, UNTICKED, UNTICKED, UNTICKED},
        {Action::show_boot_and_system, UNTICKED, UNTICKED, UNTICKED},
        {Action::show_running, TICKED, TICKED, UNTICKED},
        {Action::show_stopped, UNTICKED, UNTICKED, UNTICKED},
        {Action::undo, ENABLED, ENABLED, GREYED},
        {Action::restore, ENABLED, ENABLED, ENABLED},
        {Action::open_backups_folder, ENABLED, ENABLED, GREYED},
        {Action::save_start_types, ENABLED, ENABLED, ENABLED},
        {Action::history, ENABLED, ENABLED, ENABLED},
        {Action::compare_start_types, ENABLED, ENABLED, ENABLED},
        {Action::visit_website, ENABLED, ENABLED, ENABLED},
        {Action::user_manual, ENABLED, ENABLED, ENABLED},
        {Action::donate, ENABLED, ENABLED, ENABLED},
        {Action::about, ENABLED, ENABLED, ENABLED},
        {Action::copy_key_names, ENABLED, GREYED, GREYED},
        {Action::copy_registry_paths, ENABLED, GREYED, GREYED},
        {Action::read_row, ENABLED, GREYED, GREYED},
        {Action::set_start_type, ENABLED, GREYED, GREYED},
        {Action::set_disabled, UNTICKED, GREYED_UNTICKED, GREYED_UNTICKED},
        {Action::set_manual, TICKED, GREYED_UNTICKED, GREYED_UNTICKED},
        {Action::set_automatic, UNTICKED, GREYED_UNTICKED, GREYED_UNTICKED},
        {Action::set_delayed_automatic, UNTICKED, GREYED_UNTICKED, GREYED_UNTICKED},
        {Action::start_services, ENABLED, GREYED, GREYED},
        {Action::stop_services, ENABLED, GREYED, GREYED},
        {Action::restart_services, ENABLED, GREYED, GREYED},
        {Action::properties, GREYED, GREYED, GREYED}, // busy_table selects several rows
    };
    for (const Case& item : cases) {
        const auto number = static_cast<int>(item.action);
        EXPECT_EQ(availability(item.action, busy_table()), item.with_everything)
            << "action " << number;
        EXPECT_EQ(availability(item.action, nothing_selected()), item.with_nothing_selected)
            << "action " << number;
        EXPECT_EQ(availability(item.action, empty_window()), item.with_nothing)
            << "action " << number;
    }
}

// Properties tell one service: exactly one row selected, however many are listed.
TEST(CommandAvailability, PropertiesNeedExactlyOneSelectedRow) {
    for (const auto& [rows, selected, enabled] :
         {std::tuple{size_t{1}, size_t{1}, true}, std::tuple{size_t{50}, size_t{1}, true},
          std::tuple{size_t{50}, size_t{2}, false}, std::tuple{size_t{50}, size_t{0}, false},
          std::tuple{size_t{0}, size_t{0}, false}}) {
        WindowFacts facts;
        facts.rows = rows;
        facts.selected = selected;
        EXPECT_EQ(availability(Action::properties, facts).enabled, enabled)
            << rows << " rows, " << selected << " selected";
    }
}

// Each fact alone moves only the commands that depend on it.
TEST(CommandAvailability, OneFactAtATime) {
    WindowFacts rows_only;
    rows_only.rows = 5;
    EXPECT_EQ(availability(Action::select_all, rows_only), ENABLED);
    EXPECT_EQ(availability(Action::export_csv, rows_only), ENABLED);
    EXPECT_EQ(availability(Action::copy_rows, rows_only), GREYED);
    EXPECT_EQ(availability(Action::set_start_type, rows_only), GREYED);

    // Rows that differ in start type: the choices are offered, none ticked.
    WindowFacts mixed = rows_only;
    mixed.selected = 2;
    EXPECT_EQ(availability(Action::set_automatic, mixed), UNTICKED);
    EXPECT_EQ(availability(Action::set_delayed_automatic, mixed), UNTICKED);
    mixed.selection_start = StartChoice::delayed_automatic;
    EXPECT_EQ(availability(Action::set_automatic, mixed), UNTICKED);
    EXPECT_EQ(availability(Action::set_delayed_automatic, mixed), TICKED);

    // Reverse is remembered while unsorted, but only a sorted table shows it.
    WindowFacts unsorted_reverse;
    unsorted_reverse.sort_reverse = true;
    EXPECT_EQ(availability(Action::sort_reverse, unsorted_reverse), GREYED_UNTICKED);
    WindowFacts sorted_forward;
    sorted_forward.sort_column = ServiceColumn::start;
    EXPECT_EQ(availability(Action::sort_reverse, sorted_forward), UNTICKED);
    EXPECT_EQ(availability(Action::sort_by_start, sorted_forward), TICKED);
    EXPECT_EQ(availability(Action::sort_by_key, sorted_forward), UNTICKED);

    // Back to this computer only from another one.
    WindowFacts can_connect;
    can_connect.can_connect = true;
    EXPECT_EQ(availability(Action::connect_another, can_connect), ENABLED);
    EXPECT_EQ(availability(Action::connect_this, can_connect), GREYED);
}

// The Show items are radio items: whatever filter is in force, exactly its
// own item is ticked, even on an empty table.
TEST(CommandAvailability, ExactlyTheChosenFilterIsTicked) {
    const std::vector<Action> show = {
        Action::show_all,      Action::show_automatic,       Action::show_manual,
        Action::show_disabled, Action::show_boot_and_system, Action::show_running,
        Action::show_stopped};
    for (Action chosen : show) {
        ASSERT_TRUE(filter_chosen_by(chosen).has_value());
        WindowFacts facts;
        facts.filter = *filter_chosen_by(chosen);
        for (Action item : show)
            EXPECT_EQ(availability(item, facts), item == chosen ? TICKED : UNTICKED)
                << "chosen " << static_cast<int>(chosen) << ", item " << static_cast<int>(item);
    }
    EXPECT_FALSE(filter_chosen_by(Action::refresh).has_value());
    EXPECT_EQ(filter_chosen_by(Action::show_boot_and_system),
              (ServiceFilter{StartGroup::boot_and_system, std::nullopt}));
    EXPECT_EQ(filter_chosen_by(Action::show_stopped),
              (ServiceFilter{std::nullopt, RunState::stopped}));
}

// The kind is a group of its own: choosing it keeps the start type and
// state, and choosing those keeps the kind; each group ticks its own item.
TEST(CommandAvailability, TheKindCombinesWithTheStartTypeAndState) {
    const ServiceFilter manual_drivers{StartGroup::manual, std::nullopt, ServiceKind::drivers};
    struct Case {
        const char* what;
        Action action;
        ServiceFilter before;
        ServiceFilter after;
    };
    const Case cases[] = {
        {"drivers keep manual", Action::show_drivers,
         ServiceFilter{StartGroup::manual, std::nullopt}, manual_drivers},
        {"services replace drivers", Action::show_services, manual_drivers,
         ServiceFilter{StartGroup::manual, std::nullopt, ServiceKind::services}},
        {"both kinds keep manual", Action::show_both_kinds, manual_drivers,
         ServiceFilter{StartGroup::manual, std::nullopt}},
        {"running keeps drivers", Action::show_running, manual_drivers,
         ServiceFilter{std::nullopt, RunState::running, ServiceKind::drivers}},
        {"all keeps drivers", Action::show_all, manual_drivers,
         ServiceFilter{std::nullopt, std::nullopt, ServiceKind::drivers}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filter_after(c.action, c.before), c.after) << c.what;
    EXPECT_FALSE(filter_after(Action::refresh, manual_drivers).has_value());

    WindowFacts facts;
    facts.filter = manual_drivers;
    const std::vector<std::pair<Action, Availability>> ticks = {
        {Action::show_all, UNTICKED},       {Action::show_manual, TICKED},
        {Action::show_automatic, UNTICKED}, {Action::show_services, UNTICKED},
        {Action::show_drivers, TICKED},     {Action::show_both_kinds, UNTICKED},
    };
    for (const auto& [action, expected] : ticks)
        EXPECT_EQ(availability(action, facts), expected) << static_cast<int>(action);
    facts.filter = ServiceFilter{};
    EXPECT_EQ(availability(Action::show_both_kinds, facts), TICKED);
    EXPECT_EQ(availability(Action::show_all, facts), TICKED);
}

TEST(CommandAvailability, OnlyTheStartChoicesNeedTheSelectionsStartType) {
    const std::vector<Action> reading = {Action::set_disabled, Action::set_manual,
                                         Action::set_automatic, Action::set_delayed_automatic};
    for (Action action : reading)
        EXPECT_TRUE(ticks_selection_start(action)) << static_cast<int>(action);
    for (Action action : {Action::set_start_type, Action::copy_rows, Action::sort_by_start,
                          Action::undo, Action::export_csv})
        EXPECT_FALSE(ticks_selection_start(action)) << static_cast<int>(action);
}

} // namespace
