// start, stop and restart: the window's run of a service command (the
// administrator check, the dependents question, each step waited for within
// its limit), with the console's front end answering and printing. --force
// on stop and restart puts the running services that depend on one before
// it, as Stop-Service -Force does (Microsoft Learn, "Stop-Service": -Force
// "Forces the cmdlet to stop a service even if that service has dependent
// services"); the manager itself refuses to stop a service while one that
// depends on it runs (Microsoft Learn, "ControlService function":
// ERROR_DEPENDENT_SERVICES_RUNNING).
#include "console/console_commands.h"
#include "console/console_front_end.h"

#include "console_text/service_command_json.h"
#include "core/service_commands.h"
#include "core/service_facts.h"
#include "registry_data/errors.h"
#include "text/registry_name.h"

#include <algorithm>

namespace {

// The keys the command works on; a name or pattern that found nothing fails
// the command before anything is done.
std::vector<std::wstring> chosen_services(ConsoleContext& context) {
    const NameResolution names = typed_services(context.computer, context.request.operands);
    if (!names.unmatched.empty())
        throw_no_such_service(unmatched_names_text(names.unmatched) + L" Nothing was done.");
    return names.keys;
}

bool listed(const std::vector<std::wstring>& names, const std::wstring& name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::wstring& kept) { return same_registry_name(kept, name); });
}

// The running services that depend on `service`, those that depend on them
// first, each once: the order they must stop in before it can.
void add_running_dependents(Computer& computer, const std::wstring& service,
                            std::vector<std::wstring>& order) {
    const std::optional<ServiceDetails> details = computer.service_details(service);
    if (!details)
        return;
    for (const std::wstring& dependent : details->dependents) {
        if (listed(order, dependent))
            continue;
        const std::vector<ServiceCommandFacts> facts =
            computer.service_command_facts({dependent}, false);
        if (facts.empty() || !facts.front().state || *facts.front().state == ServiceState::stopped)
            continue;
        add_running_dependents(computer, dependent, order);
        if (!listed(order, dependent))
            order.push_back(dependent);
    }
}

// Each chosen service after the running services that depend on it.
std::vector<std::wstring> with_dependents_first(Computer& computer,
                                                const std::vector<std::wstring>& services) {
    std::vector<std::wstring> order;
    for (const std::wstring& service : services) {
        add_running_dependents(computer, service, order);
        if (!listed(order, service))
            order.push_back(service);
    }
    return order;
}

ExitCode exit_code_of(ServiceCommandStatus status) {
    switch (status) {
    case ServiceCommandStatus::done:
    case ServiceCommandStatus::nothing_to_do:
        return ExitCode::done;
    case ServiceCommandStatus::refused:
    case ServiceCommandStatus::declined:
        return ExitCode::refused;
    case ServiceCommandStatus::failed:
    case ServiceCommandStatus::left:
        return ExitCode::failed;
    }
    return ExitCode::failed;
}

// --what-if: the administrator check and the steps as the run would decide
// them, printed; nothing is started or stopped.
ExitCode what_if(ConsoleContext& context, ServiceCommand command,
                 const std::vector<std::wstring>& services) {
    // With --format json the one JSON object is all that standard output holds.
    ConsoleStream& out = context.request.format == OutputFormat::json ? context.err : context.out;
    if (!context.computer.is_admin()) {
        context.err.write(L"Refused: Administrator required: Starting and stopping services "
                          L"requires administrator rights. Restart the app as administrator.\n");
        return ExitCode::refused;
    }
    const ServiceCommandDecision decision = decide_service_command(
        command,
        context.computer.service_command_facts(services, command != ServiceCommand::start));
    for (const std::wstring& note : decision.notes)
        out.write(note + L"\n");
    for (const ServiceStep& step : decision.steps)
        out.write((step.kind == ServiceStepKind::stop ? L"What if: would stop "
                                                      : L"What if: would start ") +
                  step.service + L".\n");
    if (!decision.dependents.empty() && !context.request.force) {
        context.err.write(L"Refused: other services depend on this one. Add --force to stop "
                          L"them first.\n");
        return ExitCode::refused;
    }
    return ExitCode::done;
}

ServiceCommandStatus run_once(ConsoleContext& context, ConsoleFrontEnd& front_end,
                              ServiceCommand command, const std::vector<std::wstring>& services,
                              std::vector<EndedStep>& ended) {
    ServiceCommandSettings settings;
    settings.limit = SERVICE_STOP_LIMIT;
    return run_service_command(command, services, context.computer, front_end, settings,
                               [&](const ServiceStep& step, const ServiceStepOutcome& outcome) {
                                   ended.emplace_back(step, outcome);
                               });
}

ServiceCommandStatus status_of_what_if(ExitCode code) {
    switch (code) {
    case ExitCode::done:
        return ServiceCommandStatus::done;
    case ExitCode::refused:
        return ServiceCommandStatus::refused;
    case ExitCode::differences:
    case ExitCode::usage:
    case ExitCode::failed:
    case ExitCode::partial:
        break;
    }
    return ServiceCommandStatus::failed;
}

// The one JSON object: the facts read again before the run (the run reads
// its own), then each service's outcome.
struct JsonReport {
    ServiceCommand command;
    std::vector<ServiceCommandFacts> facts;
    std::vector<EndedStep> ended;
};

ExitCode print_json(ConsoleContext& context, const JsonReport& report, ServiceCommandStatus status,
                    ExitCode code) {
    context.out.write_utf8(service_command_json(
        report.command, status, static_cast<int>(code), context.request.what_if,
        service_command_records(report.command, report.facts, report.ended,
                                context.request.what_if),
        machine_name(context.request)));
    return code;
}

// A restart with --force stops the dependents before the service and
// starts them again after it: two runs, in opposite orders.
ServiceCommandStatus run_in_order(ConsoleContext& context, ConsoleFrontEnd& front_end,
                                  ServiceCommand command, const std::vector<std::wstring>& order,
                                  bool dependents_too, std::vector<EndedStep>& ended) {
    if (command != ServiceCommand::restart || !dependents_too)
        return run_once(context, front_end, command, order, ended);
    const ServiceCommandStatus stopped =
        run_once(context, front_end, ServiceCommand::stop, order, ended);
    if (stopped != ServiceCommandStatus::done && stopped != ServiceCommandStatus::nothing_to_do)
        return stopped;
    return run_once(context, front_end, ServiceCommand::start,
                    std::vector<std::wstring>(order.rbegin(), order.rend()), ended);
}

ExitCode run_service_control_as_json(ConsoleContext& context, ServiceCommand command,
                                     const std::vector<std::wstring>& order, bool dependents_too);

ExitCode run_service_control(ConsoleContext& context, ServiceCommand command) {
    const std::vector<std::wstring> chosen = chosen_services(context);
    const bool dependents_too = context.request.force && command != ServiceCommand::start;
    const std::vector<std::wstring> order =
        dependents_too ? with_dependents_first(context.computer, chosen) : chosen;
    if (context.request.format == OutputFormat::json)
        return run_service_control_as_json(context, command, order, dependents_too);
    if (context.request.what_if) {
        if (command == ServiceCommand::restart && dependents_too) {
            const ExitCode stopped = what_if(context, ServiceCommand::stop, order);
            if (stopped != ExitCode::done)
                return stopped;
            return what_if(context, ServiceCommand::start,
                           std::vector<std::wstring>(order.rbegin(), order.rend()));
        }
        return what_if(context, command, order);
    }
    ConsoleFrontEnd front_end(
        context.request, context.out, context.err,
        [&](std::wstring_view prompt) { return ask_on_console(prompt, context.err); });
    std::vector<EndedStep> ended;
    return exit_code_of(run_in_order(context, front_end, command, order, dependents_too, ended));
}

ExitCode run_service_control_as_json(ConsoleContext& context, ServiceCommand command,
                                     const std::vector<std::wstring>& order, bool dependents_too) {
    JsonReport report{command, {}, {}};
    report.facts = context.computer.service_command_facts(order, false);
    if (context.request.what_if) {
        ExitCode code = ExitCode::done;
        if (command == ServiceCommand::restart && dependents_too) {
            code = what_if(context, ServiceCommand::stop, order);
            if (code == ExitCode::done)
                code = what_if(context, ServiceCommand::start,
                               std::vector<std::wstring>(order.rbegin(), order.rend()));
        } else {
            code = what_if(context, command, order);
        }
        return print_json(context, report, status_of_what_if(code), code);
    }
    ConsoleFrontEnd front_end(
        context.request, context.err, context.err,
        [&](std::wstring_view prompt) { return ask_on_console(prompt, context.err); });
    const ServiceCommandStatus status =
        run_in_order(context, front_end, command, order, dependents_too, report.ended);
    return print_json(context, report, status, exit_code_of(status));
}

} // namespace

ExitCode run_start(ConsoleContext& context) {
    return run_service_control(context, ServiceCommand::start);
}

ExitCode run_stop(ConsoleContext& context) {
    return run_service_control(context, ServiceCommand::stop);
}

ExitCode run_restart(ConsoleContext& context) {
    return run_service_control(context, ServiceCommand::restart);
}
