// `start`, `stop` and `restart --format json`: one object with the command's
// status and exit code, and each service's outcome, as PowerShell reads it.
#pragma once

#include "core/service_commands.h"
#include "core/service_facts.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One service's outcome. Outcome is one PascalCase word: Started, Stopped,
// Restarted, Failed, NotDone (the run ended before its step: refused,
// declined or left), AlreadyRunning, NotRunning, LeftAlone (a pending or
// paused state), NotKnown (the manager knows no such service), and with
// --what-if WouldStart, WouldStop, WouldRestart.
struct ServiceCommandRecord {
    std::wstring name;
    std::wstring outcome;
    std::wstring message;                    // the log's sentence; empty where there is none
    std::optional<unsigned long> error_code; // a failure's Windows error number
    bool operator==(const ServiceCommandRecord&) const = default;
};

using EndedStep = std::pair<ServiceStep, ServiceStepOutcome>;

// Each service of `facts` once, in their order: what the command decided for
// it from those facts, and how its steps (`ended`, in the order they ended)
// went.
std::vector<ServiceCommandRecord>
service_command_records(ServiceCommand command, const std::vector<ServiceCommandFacts>& facts,
                        const std::vector<EndedStep>& ended, bool what_if);

// {"Command":"Stop","Status":"Done","ExitCode":0,"WhatIf":false,
//  "MachineName":".","Services":[{"Name":..,"Outcome":..,"Message":..,
//  "ErrorCode":null,"MachineName":"."}]}; Status is Done, NothingToDo,
// Refused, Declined, Failed or Left.
std::string service_command_json(ServiceCommand command, ServiceCommandStatus status, int exit_code,
                                 bool what_if, const std::vector<ServiceCommandRecord>& records,
                                 std::wstring_view machine);
