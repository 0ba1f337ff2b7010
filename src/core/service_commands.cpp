#include "core/service_commands.h"
#include "core/windows_names.h"

#include "core/change_texts.h"
#include "core/connection_texts.h"
#include "core/service_wait.h"

namespace {

std::wstring lower_first(std::wstring text) {
    if (!text.empty() && text[0] >= L'A' && text[0] <= L'Z')
        text[0] = static_cast<wchar_t>(text[0] + (L'a' - L'A'));
    return text;
}

std::wstring left_alone(const std::wstring& service, ServiceState state) {
    return service + L" is " + lower_first(service_state_label(state)) + L"; left as it is.";
}

void decide_for(ServiceCommand command, const ServiceCommandFacts& facts,
                ServiceCommandDecision& decision) {
    const std::wstring& service = facts.service;
    if (!facts.state) {
        decision.notes.push_back(service +
                                 L" is not known to the Service Control Manager; left as it is.");
        return;
    }
    const bool stopped = *facts.state == ServiceState::stopped;
    switch (command) {
    case ServiceCommand::start:
        if (stopped)
            decision.steps.push_back({ServiceStepKind::start, service});
        else if (*facts.state == ServiceState::running)
            decision.notes.push_back(service + L" is already running.");
        else
            decision.notes.push_back(left_alone(service, *facts.state));
        return;
    case ServiceCommand::stop:
    case ServiceCommand::restart:
        if (stopped) {
            if (command == ServiceCommand::stop) {
                decision.notes.push_back(service + L" is not running.");
                return;
            }
        } else {
            decision.steps.push_back({ServiceStepKind::stop, service});
            if (facts.dependents)
                decision.dependents.push_back(*facts.dependents);
        }
        if (command == ServiceCommand::restart)
            decision.steps.push_back({ServiceStepKind::start, service});
        return;
    }
}

std::wstring failure_title(ServiceCommand command) {
    switch (command) {
    case ServiceCommand::start:
        return L"Service not started";
    case ServiceCommand::stop:
        return L"Service not stopped";
    case ServiceCommand::restart:
        return L"Service not restarted";
    }
    return L"Service not restarted";
}

ServiceStepOutcome stopped_by_hand(const StopOutcome& outcome) {
    return {outcome.stopped, outcome.message, outcome.error_code};
}

ServiceStepOutcome run_step(const ServiceStep& step, Computer& computer, ChangeFrontEnd& front_end,
                            const ServiceCommandSettings& settings) {
    const bool stop = step.kind == ServiceStepKind::stop;
    front_end.log((stop ? L"Stopping " : L"Starting ") + step.service + L"...");
    const StopProgressCallback progress =
        report_service_wait(front_end, step.service, stop, settings.limit);
    ServiceStepOutcome outcome =
        stop ? stopped_by_hand(
                   computer.stop_service(step.service, settings.limit, progress, settings.leave))
             : computer.start_service(step.service, settings.limit, progress, settings.leave);
    front_end.log(outcome.message);
    return outcome;
}

} // namespace

ServiceCommandDecision decide_service_command(ServiceCommand command,
                                              const std::vector<ServiceCommandFacts>& facts) {
    ServiceCommandDecision decision;
    for (const ServiceCommandFacts& one : facts)
        decide_for(command, one, decision);
    return decision;
}

ServiceCommandStatus run_service_command(ServiceCommand command,
                                         const std::vector<std::wstring>& services,
                                         Computer& computer, ChangeFrontEnd& front_end,
                                         const ServiceCommandSettings& settings,
                                         const ServiceStepEnded& step_ended) {
    if (services.empty())
        return ServiceCommandStatus::nothing_to_do;
    if (!computer.is_admin()) {
        front_end.tell_error(L"Administrator required",
                             L"Starting and stopping services requires administrator rights. "
                             L"Restart the app as administrator.");
        return ServiceCommandStatus::refused;
    }
    ServiceCommandDecision decision;
    try {
        decision = decide_service_command(
            command, computer.service_command_facts(services, command != ServiceCommand::start));
    } catch (const AppError& error) {
        front_end.log(failure_title(command) + L": " + error.message());
        front_end.tell_error(failure_title(command), error.message());
        return ServiceCommandStatus::failed;
    }
    for (const std::wstring& note : decision.notes)
        front_end.log(note);
    name_warnings_as_windows_does(computer, decision.dependents);
    if (!decision.dependents.empty() &&
        !front_end.ask(
            QuestionKind::service_warning, service_warning_title(decision.dependents),
            service_stop_warning_text(decision.dependents,
                                      command == ServiceCommand::stop ? L"Stop" : L"Restart")))
        return ServiceCommandStatus::declined;
    if (decision.steps.empty())
        return ServiceCommandStatus::nothing_to_do;

    std::wstring failures;
    std::optional<std::wstring> stop_failed; // the service a restart could not stop
    for (const ServiceStep& step : decision.steps) {
        if (settings.leave.stop_requested())
            return ServiceCommandStatus::left;
        if (step.kind == ServiceStepKind::start && stop_failed == step.service) {
            front_end.log(step.service + L" is not started again: it did not stop.");
            continue;
        }
        ServiceStepOutcome outcome = run_step(step, computer, front_end, settings);
        if (step_ended)
            step_ended(step, outcome);
        if (outcome.done)
            continue;
        if (step.kind == ServiceStepKind::stop)
            stop_failed = step.service;
        failures += (failures.empty() ? L"" : L"\n") + outcome.message;
    }
    // A wait left (the front end is closing, or the person cancelled it):
    // the log says so, and no box follows.
    if (settings.leave.stop_requested())
        return ServiceCommandStatus::left;
    if (failures.empty())
        return ServiceCommandStatus::done;
    front_end.tell_error(failure_title(command), failures);
    return ServiceCommandStatus::failed;
}

StopsDone stop_one_by_one(const std::vector<std::wstring>& services, Computer& computer,
                          ChangeFrontEnd& front_end, const ServiceCommandSettings& settings) {
    StopsDone done;
    for (const std::wstring& service : services) {
        if (settings.leave.stop_requested())
            break;
        const ServiceStepOutcome stop =
            run_step({ServiceStepKind::stop, service}, computer, front_end, settings);
        done.outcomes += (done.outcomes.empty() ? L"" : L"\n") + stop.message;
        done.all_stopped = done.all_stopped && stop.done;
    }
    return done;
}

std::vector<std::wstring> running_services(const std::vector<std::wstring>& services,
                                           Computer& computer) {
    std::vector<std::optional<ServiceState>> states;
    try {
        states = service_states_of(computer, services);
    } catch (...) {
        return {};
    }
    std::vector<std::wstring> running;
    for (size_t index = 0; index < services.size() && index < states.size(); ++index)
        if (states[index] == ServiceState::running)
            running.push_back(services[index]);
    return running;
}

void offer_to_stop(const std::vector<std::wstring>& services, Computer& computer,
                   ChangeFrontEnd& front_end, const ServiceCommandSettings& settings) {
    if (services.empty())
        return;
    const std::wstring question = stop_question(services);
    const std::optional<std::wstring> remote = computer.remote_name();
    if (!front_end.ask(QuestionKind::stop_services, L"Stop service",
                       remote ? question_on_computer(*remote, question) : question))
        return;
    const StopsDone done = stop_one_by_one(services, computer, front_end, settings);
    // A wait left (the front end is closing, or the person cancelled it):
    // the log says so, and no box follows.
    if (settings.leave.stop_requested())
        return;
    if (done.all_stopped)
        front_end.tell_information(L"Service stopped", done.outcomes);
    else
        front_end.tell_error(L"Service not stopped", done.outcomes);
}
