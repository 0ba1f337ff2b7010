#include "core/in_effect_texts.h"

#include "core/change_texts.h"

namespace {

constexpr std::uint32_t BOOT = 0;
constexpr std::uint32_t SYSTEM = 1;
constexpr std::uint32_t AUTOMATIC = 2;
constexpr std::uint32_t MANUAL = 3;
constexpr std::uint32_t DISABLED = 4;

std::wstring lower_first(std::wstring text) {
    if (!text.empty() && text[0] >= L'A' && text[0] <= L'Z')
        text[0] = static_cast<wchar_t>(text[0] + 32);
    return text;
}

bool taken(const std::optional<ManagerTaken>& setting) {
    return setting && setting->outcome.answer == ManagerAnswer::applied;
}

bool delayed_written(const StartTypeEffect& effect) {
    return effect.delayed && effect.delayed->number == 1;
}

// "Spooler is running; " when the manager's state is known, "Spooler: " otherwise.
std::wstring service_opening(const StartTypeEffect& effect) {
    if (!effect.state)
        return effect.service + L": ";
    return effect.service + L" is " + lower_first(service_state_label(*effect.state)) + L"; ";
}

// The start type the manager took, as it holds from now on.
std::wstring taken_line(const StartTypeEffect& effect) {
    const std::uint32_t start = effect.start->number;
    const bool stopped = !effect.state || *effect.state == ServiceState::stopped;
    switch (start) {
    case DISABLED:
        if (stopped)
            return L"Windows will not start " + effect.service + L" any more.";
        return effect.service + L" keeps running until it is stopped; Windows will not start it "
                                L"again.";
    case MANUAL:
        return service_opening(effect) +
               L"Windows starts it when a program or another service asks for it.";
    case AUTOMATIC:
        return service_opening(effect) + L"Windows starts it automatically " +
               (delayed_written(effect) && taken(effect.delayed) ? L"shortly after Windows starts."
                                                                 : L"when Windows starts.");
    default:
        return service_opening(effect) + L"Windows loads it when Windows starts (" +
               start_type_name(start) + L").";
    }
}

std::wstring waiting_start_name(const StartTypeEffect& effect) {
    if (effect.start->number == AUTOMATIC && delayed_written(effect))
        return L"Automatic (Delayed Start)";
    return start_type_name(effect.start->number);
}

std::wstring until_restart(const std::wstring& what, const ManagerOutcome& outcome) {
    return what + L" takes effect when Windows restarts (" + outcome.reason + L")";
}

// Boot or System on a service that is not a driver: the manager refused it
// and Microsoft documents no such start for a Win32 service (the services
// key's "Start" entry, Microsoft Learn: 2, 3 or 4 for a Win32 service).
std::wstring not_a_driver_line(const StartTypeEffect& effect) {
    return service_opening(effect) + L"the Service Control Manager refused " +
           start_type_name(effect.start->number) +
           L" (it takes Boot and System only for drivers), so only the registry holds it; what "
           L"Windows does with it at its next start is not documented";
}

// The manager refused access, but the key's own permissions let the value
// through: the manager reads it when Windows next starts.
std::wstring access_denied_line(const StartTypeEffect& effect) {
    return service_opening(effect) +
           L"the Service Control Manager refused the change (access denied), but the key's own "
           L"permissions let the registry write through: " +
           waiting_start_name(effect) + L" takes effect at Windows' next start";
}

// The start type written to the registry only: Windows reads it when it restarts.
std::wstring waiting_line(const StartTypeEffect& effect) {
    // A number outside the start types: what Windows makes of it is not known.
    std::wstring line = effect.refusal == RefusalCase::not_a_driver    ? not_a_driver_line(effect)
                        : effect.refusal == RefusalCase::access_denied ? access_denied_line(effect)
                        : effect.start->number > DISABLED
                            ? service_opening(effect) + L"Windows reads the Start value " +
                                  std::to_wstring(effect.start->number) + L" when it restarts (" +
                                  effect.start->outcome.reason + L")"
                            : service_opening(effect) +
                                  until_restart(waiting_start_name(effect), effect.start->outcome);
    if (effect.manager_start && *effect.manager_start != effect.start->number)
        line += L"; until then Windows uses " + start_type_name(*effect.manager_start);
    return line + L".";
}

std::wstring waiting_delayed_line(const StartTypeEffect& effect) {
    const ManagerTaken& delayed = *effect.delayed;
    std::wstring what = L"DelayedAutostart " + std::to_wstring(delayed.number);
    if (delayed.number == 1 && effect.start->number == AUTOMATIC)
        what = L"Automatic (Delayed Start)";
    else if (delayed.number == 0)
        what += L" (no delayed start)";
    return effect.service + L": " + until_restart(what, delayed.outcome) + L".";
}

} // namespace

std::wstring start_type_name(std::uint32_t number) {
    switch (number) {
    case BOOT:
        return L"Boot";
    case SYSTEM:
        return L"System";
    case AUTOMATIC:
        return L"Automatic";
    case MANUAL:
        return L"Manual";
    case DISABLED:
        return L"Disabled";
    default:
        return std::to_wstring(number);
    }
}

std::vector<std::wstring> in_effect_lines(const StartTypeEffect& effect) {
    if (!effect.start)
        return {};
    if (!taken(effect.start))
        return {waiting_line(effect)};
    std::vector<std::wstring> lines{taken_line(effect)};
    if (effect.delayed && !taken(effect.delayed))
        lines.push_back(waiting_delayed_line(effect));
    return lines;
}

std::optional<std::wstring> start_type_with_extras(std::optional<std::uint32_t> start,
                                                   const StartTypeExtras& extras) {
    if (!start || (*start != AUTOMATIC && *start != MANUAL))
        return std::nullopt;
    const bool delayed = extras.delayed && *start == AUTOMATIC;
    if (!delayed && !extras.triggers)
        return std::nullopt;
    std::wstring label = *start == AUTOMATIC ? L"Automatic (" : L"Manual (";
    if (delayed)
        label += extras.triggers ? L"Delayed Start, Trigger Start)" : L"Delayed Start)";
    else
        label += L"Trigger Start)";
    return label;
}

std::wstring with_trigger_start_line(const std::wstring& confirmation,
                                     const std::vector<std::wstring>& triggered) {
    constexpr std::wstring_view question = L"\n\nContinue?";
    if (triggered.empty() || !confirmation.ends_with(question))
        return confirmation;
    return confirmation.substr(0, confirmation.size() - question.size()) +
           L"\n\nTriggers still start " + join_names_at_most(triggered) +
           L" when their events occur; only Disabled stops that." + std::wstring(question);
}

std::optional<std::wstring> start_type_disagreement_line(std::optional<std::uint32_t> registry,
                                                         std::optional<std::uint32_t> manager) {
    if (!registry || !manager || *registry == *manager)
        return std::nullopt;
    return L"In effect: " + start_type_name(*manager) +
           L" until Windows restarts (the registry holds " + start_type_name(*registry) + L")";
}
