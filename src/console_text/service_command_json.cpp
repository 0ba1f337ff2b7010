#include "console_text/service_command_json.h"

#include "core/json_text.h"
#include "text/registry_name.h"

namespace {

std::wstring_view command_word(ServiceCommand command) {
    switch (command) {
    case ServiceCommand::start:
        return L"Start";
    case ServiceCommand::stop:
        return L"Stop";
    case ServiceCommand::restart:
        break;
    }
    return L"Restart";
}

std::wstring_view status_word(ServiceCommandStatus status) {
    switch (status) {
    case ServiceCommandStatus::done:
        return L"Done";
    case ServiceCommandStatus::nothing_to_do:
        return L"NothingToDo";
    case ServiceCommandStatus::refused:
        return L"Refused";
    case ServiceCommandStatus::declined:
        return L"Declined";
    case ServiceCommandStatus::left:
        return L"Left";
    case ServiceCommandStatus::failed:
        break;
    }
    return L"Failed";
}

// The word for a service the command leaves alone.
std::wstring left_alone_word(ServiceCommand command, const ServiceCommandFacts& facts) {
    if (!facts.state)
        return L"NotKnown";
    if (command == ServiceCommand::start && *facts.state == ServiceState::running)
        return L"AlreadyRunning";
    if (command == ServiceCommand::stop && *facts.state == ServiceState::stopped)
        return L"NotRunning";
    return L"LeftAlone";
}

std::wstring done_word(const std::vector<ServiceStep>& steps, bool what_if) {
    const bool stops = steps.front().kind == ServiceStepKind::stop;
    const bool starts = steps.back().kind == ServiceStepKind::start;
    const std::wstring word = stops && starts ? L"Restart" : stops ? L"Stop" : L"Start";
    if (what_if)
        return L"Would" + word;
    return word == L"Stop" ? L"Stopped" : word + L"ed";
}

ServiceCommandRecord record_for(ServiceCommand command, const ServiceCommandFacts& facts,
                                const std::vector<EndedStep>& ended, bool what_if) {
    const ServiceCommandDecision decision = decide_service_command(command, {facts});
    ServiceCommandRecord record{facts.service, L"", L"", std::nullopt};
    if (decision.steps.empty()) {
        record.outcome = left_alone_word(command, facts);
        if (!decision.notes.empty())
            record.message = decision.notes.front();
        return record;
    }
    record.outcome = done_word(decision.steps, what_if);
    if (what_if)
        return record;
    std::size_t done = 0;
    for (const auto& [step, outcome] : ended) {
        if (!same_registry_name(step.service, facts.service))
            continue;
        record.message = outcome.message;
        if (!outcome.done) {
            record.outcome = L"Failed";
            record.error_code = outcome.error_code;
            return record;
        }
        ++done;
    }
    if (done < decision.steps.size())
        record.outcome = L"NotDone";
    return record;
}

} // namespace

std::vector<ServiceCommandRecord>
service_command_records(ServiceCommand command, const std::vector<ServiceCommandFacts>& facts,
                        const std::vector<EndedStep>& ended, bool what_if) {
    std::vector<ServiceCommandRecord> records;
    records.reserve(facts.size());
    for (const ServiceCommandFacts& one : facts)
        records.push_back(record_for(command, one, ended, what_if));
    return records;
}

std::string service_command_json(ServiceCommand command, ServiceCommandStatus status, int exit_code,
                                 bool what_if, const std::vector<ServiceCommandRecord>& records,
                                 std::wstring_view machine) {
    std::vector<std::string> services;
    services.reserve(records.size());
    for (const ServiceCommandRecord& record : records) {
        JsonObject object;
        object.text("Name", record.name).text("Outcome", record.outcome);
        if (record.message.empty())
            object.null("Message");
        else
            object.text("Message", record.message);
        if (record.error_code)
            object.number("ErrorCode", *record.error_code);
        else
            object.null("ErrorCode");
        services.push_back(object.text("MachineName", machine).str());
    }
    JsonObject object;
    object.text("Command", command_word(command))
        .text("Status", status_word(status))
        .number("ExitCode", static_cast<std::uint64_t>(exit_code))
        .boolean("WhatIf", what_if)
        .text("MachineName", machine)
        .raw("Services", json_array(services));
    return object.str() + "\n";
}
