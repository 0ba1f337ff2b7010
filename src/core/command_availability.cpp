#include "core/command_availability.h"

#include <array>
#include <utility>

namespace {

// What each View > Show command chooses.
const std::array<std::pair<Action, ServiceFilter>, 10> SHOW_CHOICES = {{
    {Action::show_all, ServiceFilter{}},
    {Action::show_automatic, ServiceFilter{StartGroup::automatic, std::nullopt}},
    {Action::show_manual, ServiceFilter{StartGroup::manual, std::nullopt}},
    {Action::show_disabled, ServiceFilter{StartGroup::disabled, std::nullopt}},
    {Action::show_boot_and_system, ServiceFilter{StartGroup::boot_and_system, std::nullopt}},
    {Action::show_running, ServiceFilter{std::nullopt, RunState::running}},
    {Action::show_stopped, ServiceFilter{std::nullopt, RunState::stopped}},
    {Action::show_services, ServiceFilter{std::nullopt, std::nullopt, ServiceKind::services}},
    {Action::show_drivers, ServiceFilter{std::nullopt, std::nullopt, ServiceKind::drivers}},
    {Action::show_both_kinds, ServiceFilter{}},
}};

constexpr std::array<std::pair<Action, ServiceColumn>, 6> COLUMN_TOGGLES = {{
    {Action::column_description, ServiceColumn::description},
    {Action::column_log_on_as, ServiceColumn::log_on_as},
    {Action::column_type, ServiceColumn::type},
    {Action::column_startup_type, ServiceColumn::startup_type},
    {Action::column_in_effect, ServiceColumn::in_effect},
    {Action::column_process_id, ServiceColumn::process_id},
}};

// The table menu's start types, ticked by the selection's.
constexpr std::array<std::pair<Action, StartChoice>, 4> START_CHOICES = {{
    {Action::set_disabled, StartChoice::disabled},
    {Action::set_manual, StartChoice::manual},
    {Action::set_automatic, StartChoice::automatic},
    {Action::set_delayed_automatic, StartChoice::delayed_automatic},
}};

template <typename Value, std::size_t size>
std::optional<Value> chosen_by(Action action,
                               const std::array<std::pair<Action, Value>, size>& choices) {
    for (const auto& [each, value] : choices)
        if (each == action)
            return value;
    return std::nullopt;
}

Availability enabled_when(bool condition) {
    return Availability{condition, std::nullopt};
}

// The start type and state part of a filter, which the first two groups of
// View > Show tick by; the kind has a group of its own.
ServiceFilter without_kind(ServiceFilter filter) {
    filter.kind.reset();
    return filter;
}

Availability ticked_when(bool condition) {
    return Availability{true, condition};
}

Availability start_choice(Action action, const WindowFacts& facts) {
    return Availability{facts.selected > 0,
                        facts.selection_start == chosen_by(action, START_CHOICES)};
}

Availability sorted_by(ServiceColumn column, const WindowFacts& facts) {
    return ticked_when(facts.sort_column == column);
}

} // namespace

Availability availability(Action action, const WindowFacts& facts) {
    const bool has_rows = facts.rows > 0;
    const bool has_selection = facts.selected > 0;
    switch (action) {
    case Action::export_csv:
    case Action::export_policy_template:
    case Action::select_all:
        return enabled_when(has_rows);
    case Action::copy_rows:
    case Action::copy_key_names:
    case Action::copy_registry_paths:
    case Action::read_row:
    case Action::set_start_type:
    case Action::start_services:
    case Action::stop_services:
    case Action::restart_services:
        return enabled_when(has_selection);
    case Action::properties:
        return enabled_when(facts.selected == 1);
    case Action::copy_current_value:
        return enabled_when(facts.has_current_value);
    case Action::connect_another:
        return enabled_when(facts.can_connect);
    case Action::connect_this:
        return enabled_when(facts.on_another_computer);
    case Action::sort_by_key:
        return sorted_by(ServiceColumn::key, facts);
    case Action::sort_by_display:
        return sorted_by(ServiceColumn::display, facts);
    case Action::sort_by_start:
        return sorted_by(ServiceColumn::start, facts);
    case Action::sort_by_image:
        return sorted_by(ServiceColumn::image, facts);
    case Action::sort_by_status:
        return sorted_by(ServiceColumn::status, facts);
    case Action::sort_reverse:
        // Reversing the order found means nothing: only a sorted table turns.
        return Availability{facts.sort_column.has_value(),
                            facts.sort_column.has_value() && facts.sort_reverse};
    case Action::show_all:
    case Action::show_automatic:
    case Action::show_manual:
    case Action::show_disabled:
    case Action::show_boot_and_system:
    case Action::show_running:
    case Action::show_stopped:
        return ticked_when(filter_chosen_by(action) == without_kind(facts.filter));
    case Action::windows_names:
        return ticked_when(facts.windows_names);
    case Action::show_services:
    case Action::show_drivers:
    case Action::show_both_kinds:
        return ticked_when(filter_chosen_by(action)->kind == facts.filter.kind);
    case Action::column_description:
    case Action::column_log_on_as:
    case Action::column_type:
    case Action::column_startup_type:
    case Action::column_in_effect:
    case Action::column_process_id:
        return ticked_when(facts.added_columns.shows(*column_toggled_by(action)));
    case Action::undo:
        return enabled_when(facts.can_undo);
    case Action::open_backups_folder:
        return enabled_when(facts.can_open_backups_folder);
    case Action::set_disabled:
    case Action::set_manual:
    case Action::set_automatic:
    case Action::set_delayed_automatic:
        return start_choice(action, facts);
    case Action::exit:
    case Action::find:
    case Action::refresh:
    case Action::restore:
    case Action::save_start_types:
    case Action::history:
    case Action::compare_start_types:
    case Action::visit_website:
    case Action::user_manual:
    case Action::donate:
    case Action::about:
        break;
    }
    return Availability{};
}

std::optional<ServiceFilter> filter_chosen_by(Action action) {
    return chosen_by(action, SHOW_CHOICES);
}

namespace {

bool chooses_kind(Action action) {
    return action == Action::show_services || action == Action::show_drivers ||
           action == Action::show_both_kinds;
}

} // namespace

std::optional<ServiceColumn> column_toggled_by(Action action) {
    return chosen_by(action, COLUMN_TOGGLES);
}

std::optional<ServiceFilter> filter_after(Action action, const ServiceFilter& now) {
    std::optional<ServiceFilter> chosen = filter_chosen_by(action);
    if (!chosen)
        return std::nullopt;
    if (chooses_kind(action)) {
        ServiceFilter after = now;
        after.kind = chosen->kind;
        return after;
    }
    chosen->kind = now.kind;
    return chosen;
}

bool ticks_selection_start(Action action) {
    return chosen_by(action, START_CHOICES).has_value();
}
