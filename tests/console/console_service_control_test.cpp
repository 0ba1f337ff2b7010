// start, stop and restart as scripts run them: real services made with
// CreateServiceW, named by key, display name or pattern, checked by the
// manager's own state afterwards and by the exit code.
#include "support/console_program.h"
#include "support/json_reader.h"
#include "support/registered_service.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The process id get-service reports (read back with the independent JSON
// reader); nothing while the service does not run.
std::optional<double> process_id_of(const std::wstring& service) {
    ConsoleRun run = run_console_program({L"get-service", service, L"--format", L"json"});
    EXPECT_EQ(run.exit_code, 0u) << run.err;
    const JsonValue details = parse_json(run.out);
    if (details[L"ProcessId"].is_null())
        return std::nullopt;
    return details[L"ProcessId"].number();
}

size_t position_of(const std::string& text, const std::string& part) {
    const size_t at = text.find(part);
    EXPECT_NE(at, std::string::npos) << "no \"" << part << "\" in:\n" << text;
    return at;
}

TEST(ConsoleServiceControl, StartsStopsAndRestartsByKeyDisplayNameAndPattern) {
    const std::wstring name = L"DorvanelConsoleControl";
    RegisteredService service(name); // display name "DorvanelConsoleControl display"
    struct Step {
        std::vector<std::wstring> arguments;
        unsigned long exit_code;
        DWORD state_after;
        std::string said;
    };
    const Step steps[] = {
        {{L"start", name + L" display"}, 0, SERVICE_RUNNING, "DorvanelConsoleControl started."},
        {{L"START", name}, 0, SERVICE_RUNNING, "DorvanelConsoleControl is already running."},
        {{L"stop", L"dorvanelconsolecontr?l", L"--what-if"},
         0,
         SERVICE_RUNNING,
         "What if: would stop DorvanelConsoleControl."},
        {{L"stop", L"DorvanelConsoleContr*"},
         0,
         SERVICE_STOPPED,
         "DorvanelConsoleControl stopped."},
        {{L"stop", name}, 0, SERVICE_STOPPED, "DorvanelConsoleControl is not running."},
        {{L"restart", name}, 0, SERVICE_RUNNING, "DorvanelConsoleControl started."},
        {{L"start", L"DorvanelNoSuchService*"},
         4,
         SERVICE_RUNNING,
         "No service matches \"DorvanelNoSuchService*\""},
        {{L"stop", L"Dorvanel No Such Display"},
         4,
         SERVICE_RUNNING,
         "There is no service named \"Dorvanel No Such Display\""},
    };
    for (const Step& step : steps) {
        ConsoleRun run = run_console_program(step.arguments, ConsoleInput::nul_device, 120000);
        const std::string both = run.out + run.err;
        EXPECT_EQ(run.exit_code, step.exit_code) << both;
        EXPECT_TRUE(service.wait_for_state(step.state_after)) << both;
        EXPECT_NE(both.find(step.said), std::string::npos) << both;
        // Redirected standard error never holds the progress line.
        EXPECT_EQ(run.err.find('\r'), std::string::npos) << run.err;
    }

    // A restart of a running service is a new process.
    const std::optional<double> before = process_id_of(name);
    ASSERT_TRUE(before);
    ConsoleRun restart = run_console_program({L"restart", name}, ConsoleInput::nul_device, 120000);
    EXPECT_EQ(restart.exit_code, 0u) << restart.out << restart.err;
    EXPECT_LT(position_of(restart.out, "Stopping DorvanelConsoleControl..."),
              position_of(restart.out, "Starting DorvanelConsoleControl..."));
    ASSERT_TRUE(service.wait_for_state(SERVICE_RUNNING));
    const std::optional<double> after = process_id_of(name);
    ASSERT_TRUE(after);
    EXPECT_NE(*before, *after);
}

// Wine's sc writes a malformed DependOnService, so the dependency is written
// as REG_MULTI_SZ straight into the dependent's key.
void make_depend_on(const std::wstring& dependent, const std::wstring& base) {
    const std::wstring list = base + L'\0' + L'\0';
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE,
                              (L"SYSTEM\\CurrentControlSet\\Services\\" + dependent).c_str(),
                              L"DependOnService", REG_MULTI_SZ, list.data(),
                              static_cast<DWORD>(list.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

TEST(ConsoleServiceControl, ForceStopsTheRunningDependentsFirst) {
    const std::wstring base_name = L"DorvanelConsoleBase";
    const std::wstring dependent_name = L"DorvanelConsoleDependent";
    RegisteredService base(base_name);
    RegisteredService dependent(dependent_name);
    make_depend_on(dependent_name, base_name);
    ASSERT_TRUE(base.start());
    ASSERT_TRUE(dependent.start());

    ConsoleRun refused =
        run_console_program({L"stop", base_name}, ConsoleInput::nul_device, 120000);
    EXPECT_EQ(refused.exit_code, 3u) << refused.out << refused.err;
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_EQ(base.state(), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_EQ(dependent.state(), static_cast<DWORD>(SERVICE_RUNNING));

    ConsoleRun what_if = run_console_program({L"stop", base_name, L"--force", L"--what-if"},
                                             ConsoleInput::nul_device, 120000);
    EXPECT_EQ(what_if.exit_code, 0u) << what_if.out << what_if.err;
    EXPECT_LT(position_of(what_if.out, "would stop DorvanelConsoleDependent."),
              position_of(what_if.out, "would stop DorvanelConsoleBase."));
    EXPECT_EQ(dependent.state(), static_cast<DWORD>(SERVICE_RUNNING));

    ConsoleRun restarted =
        run_console_program({L"restart", base_name, L"--force"}, ConsoleInput::nul_device, 120000);
    EXPECT_EQ(restarted.exit_code, 0u) << restarted.out << restarted.err;
    EXPECT_LT(position_of(restarted.out, "Stopping DorvanelConsoleDependent..."),
              position_of(restarted.out, "Stopping DorvanelConsoleBase..."));
    EXPECT_LT(position_of(restarted.out, "Starting DorvanelConsoleBase..."),
              position_of(restarted.out, "Starting DorvanelConsoleDependent..."));
    EXPECT_TRUE(base.wait_for_state(SERVICE_RUNNING));
    EXPECT_TRUE(dependent.wait_for_state(SERVICE_RUNNING));

    ConsoleRun stopped =
        run_console_program({L"stop", base_name, L"--force"}, ConsoleInput::nul_device, 120000);
    EXPECT_EQ(stopped.exit_code, 0u) << stopped.out << stopped.err;
    EXPECT_TRUE(dependent.wait_for_state(SERVICE_STOPPED));
    EXPECT_TRUE(base.wait_for_state(SERVICE_STOPPED));
}

// --format json: one object on standard output, read back by the
// independent reader; the progress and the log go to standard error.
TEST(ConsoleServiceControl, JsonGivesEachServicesOutcomeAndTheWindowsErrorOfAFailure) {
    const std::wstring name = L"DorvanelConsoleJson";
    RegisteredService service(name);
    const auto outcome_of = [&](const std::vector<std::wstring>& arguments,
                                unsigned long exit_code) {
        ConsoleRun run = run_console_program(arguments, ConsoleInput::nul_device, 120000);
        EXPECT_EQ(run.exit_code, exit_code) << run.out << run.err;
        const JsonValue object = parse_json(run.out);
        EXPECT_EQ(object[L"MachineName"].text(), L".");
        EXPECT_EQ(object[L"ExitCode"].number(), static_cast<double>(exit_code));
        const JsonArray& services = object[L"Services"].array();
        EXPECT_EQ(services.size(), 1u) << run.out;
        EXPECT_EQ(services.at(0)[L"Name"].text(), name);
        EXPECT_EQ(services.at(0)[L"MachineName"].text(), L".");
        return std::pair{object, services.at(0)};
    };

    auto [started, one] = outcome_of({L"start", name, L"--format", L"json"}, 0);
    EXPECT_EQ(started[L"Command"].text(), L"Start");
    EXPECT_EQ(started[L"Status"].text(), L"Done");
    EXPECT_EQ(one[L"Outcome"].text(), L"Started");
    EXPECT_EQ(one[L"Message"].text(), name + L" started.");
    EXPECT_TRUE(one[L"ErrorCode"].is_null());
    EXPECT_EQ(service.state(), static_cast<DWORD>(SERVICE_RUNNING));

    auto [planned, would] = outcome_of({L"stop", name, L"--what-if", L"--format", L"json"}, 0);
    EXPECT_EQ(would[L"Outcome"].text(), L"WouldStop");
    EXPECT_TRUE(std::get<bool>(planned[L"WhatIf"].data));
    EXPECT_EQ(service.state(), static_cast<DWORD>(SERVICE_RUNNING));

    auto [stopped, gone] = outcome_of({L"stop", name, L"--format", L"json"}, 0);
    EXPECT_EQ(gone[L"Outcome"].text(), L"Stopped");
    EXPECT_TRUE(service.wait_for_state(SERVICE_STOPPED));
    auto [again, not_running] = outcome_of({L"stop", name, L"--format", L"json"}, 0);
    EXPECT_EQ(not_running[L"Outcome"].text(), L"NotRunning");
    EXPECT_EQ(again[L"Status"].text(), L"NothingToDo");

    // A Disabled service cannot start: the manager's own refusal, by number.
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE handle = OpenServiceW(manager, name.c_str(), SERVICE_CHANGE_CONFIG);
    ASSERT_TRUE(ChangeServiceConfigW(handle, SERVICE_NO_CHANGE, SERVICE_DISABLED, SERVICE_NO_CHANGE,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr));
    CloseServiceHandle(handle);
    CloseServiceHandle(manager);
    auto [refused, failed] = outcome_of({L"start", name, L"--format", L"json"}, 4);
    EXPECT_EQ(refused[L"Status"].text(), L"Failed");
    EXPECT_EQ(failed[L"Outcome"].text(), L"Failed");
    EXPECT_EQ(failed[L"ErrorCode"].number(), static_cast<double>(ERROR_SERVICE_DISABLED));
}

} // namespace
