// A start type chosen for one or several services, and the change it makes.
// The window's table menu and the console's set-start both turn a choice into
// a plan here, so that one rule decides where DelayedAutostart is written.
#pragma once

#include "core/change_plan.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A start type to set: the Start number, and the DelayedAutostart value the
// choice implies (delayed: 1, automatic: 0); none when the choice says
// nothing about it.
struct StartTypeChoice {
    std::uint32_t start = 0;
    std::optional<std::uint32_t> delayed_autostart;
    bool operator==(const StartTypeChoice&) const = default;
};

// The start types the table's context menu sets; delayed_automatic is
// Automatic with DelayedAutostart 1.
enum class StartChoice { disabled, manual, automatic, delayed_automatic };

StartTypeChoice start_type_choice(StartChoice choice);

// The entry of the value editor's "New DWORD value:" box that holds this
// number ("Disabled (4)", ...); the number's digits when no entry does.
std::wstring start_value_entry(const WholeNumber& start);

// A service a choice is for, with its DelayedAutostart as read (none: the
// value is missing or could not be read as a number).
struct ChosenService {
    std::wstring name;
    std::optional<WholeNumber> delayed_autostart;
};

// Start for every service, in order. DelayedAutostart 1 where the choice asks
// for a delayed start; 0 only where a delay is set now (anything but 0): a
// service is not delayed unless it is marked so (Microsoft Learn,
// "ServiceInstaller.DelayedAutoStart Property": the default is false), so
// writing 0 where there is no value would only create one.
ChangePlan set_start_type_plan(const std::vector<ChosenService>& services,
                               const StartTypeChoice& choice);

// Whether a plan for this choice depends on the services' DelayedAutostart:
// only a choice that ends a delay looks at it, so only then is it read.
bool choice_reads_delayed_autostart(const StartTypeChoice& choice);

// The value editor's Apply of a service's Start with this text in the value
// box: the path names the selected service, so a Start that would be created
// is a surprise worth a question.
ChangePlan service_start_apply_plan(std::wstring_view service, std::wstring_view value_text);

// The table menu's plan. One service whose change is its Start alone goes
// through the value editor's Apply (service_start_apply_plan with the choice's
// entry), so that it asks and says exactly what that Apply does;
// everything else is set_start_type_plan.
ChangePlan table_start_type_plan(const std::vector<ChosenService>& services, StartChoice choice);
