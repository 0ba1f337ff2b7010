// Entry of the console program: reads the command line, runs one command and
// turns its outcome into the exit code. Every failure ends here as one message
// on standard error; nothing is ever asked through a window, and the program
// never relaunches itself elevated.
#include "console_text/console_arguments.h"
#include "console_text/console_format.h"
#include "console/console_commands.h"
#include "console/console_stream.h"

#include "registry_data/errors.h"
#include "system/administrator.h"
#include "system/local_computer.h"
#include "system/remote_computer.h"
#include "core/connection_attempt.h"
#include "core/connection_texts.h"
#include "system/system_error.h"

#include <app_config.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::wstring project_version() {
    return std::to_wstring(DORVANEL_VERSION_MAJOR) + L"." +
           std::to_wstring(DORVANEL_VERSION_MINOR) + L"." + std::to_wstring(DORVANEL_VERSION_PATCH);
}

ExitCode run_command(ConsoleContext& context) {
    // A command killed in an earlier run is told first, whatever runs now.
    tell_unfinished_commands(context);
    switch (*context.request.command) {
    case ConsoleCommand::list:
        return run_list(context);
    case ConsoleCommand::get:
        return run_get(context);
    case ConsoleCommand::get_service:
        return run_get_service(context);
    case ConsoleCommand::history:
        return run_history(context);
    case ConsoleCommand::save:
        return run_save(context);
    case ConsoleCommand::compare:
        return run_compare(context);
    case ConsoleCommand::set_start:
        return run_set_start(context);
    case ConsoleCommand::set_dword:
        return run_set_dword(context);
    case ConsoleCommand::apply:
        return run_apply(context);
    case ConsoleCommand::undo:
        return run_undo(context);
    case ConsoleCommand::start:
        return run_start(context);
    case ConsoleCommand::stop:
        return run_stop(context);
    case ConsoleCommand::restart:
        return run_restart(context);
    }
    return ExitCode::usage;
}

// Whether standard output carries the command's result (a listing, a value,
// a report, help): lost output then fails the run. The writing commands'
// result is in the registry or a file, which their code reports either way.
bool output_is_the_result(const ConsoleRequest& request) {
    if (request.action != ConsoleRequest::Action::run)
        return true;
    switch (*request.command) {
    case ConsoleCommand::list:
    case ConsoleCommand::get:
    case ConsoleCommand::get_service:
    case ConsoleCommand::history:
    case ConsoleCommand::compare:
        return true;
    case ConsoleCommand::set_start:
    case ConsoleCommand::set_dword:
    case ConsoleCommand::save:
    case ConsoleCommand::apply:
    case ConsoleCommand::undo:
    case ConsoleCommand::start:
    case ConsoleCommand::stop:
    case ConsoleCommand::restart:
        break;
    }
    return false;
}

ExitCode run_request(const ConsoleRequest& request, ConsoleStream& out, ConsoleStream& err) {
    switch (request.action) {
    case ConsoleRequest::Action::help:
        out.write(request.command ? command_help(*request.command) : general_help());
        return ExitCode::done;
    case ConsoleRequest::Action::version:
        out.write(version_text(project_version()));
        return ExitCode::done;
    case ConsoleRequest::Action::run:
        break;
    }
    LocalComputerHooks hooks;
    hooks.is_admin = running_as_administrator;
    if (request.computer) {
        // A name that takes long to resolve is given up, as the window gives it up.
        const ConnectionAttempt attempt(
            [hooks](const std::wstring& name) -> std::shared_ptr<Computer> {
                return std::make_shared<RemoteComputer>(name, hooks);
            },
            *request.computer);
        if (!attempt.wait_for(CONNECTION_LIMIT))
            throw AppError(connection_timeout_text(*request.computer,
                                                   static_cast<int>(CONNECTION_LIMIT.count())));
        const ConnectedComputer connected = attempt.result();
        // Said on standard error, so that the output stays what the command makes.
        err.write(L"Working on the services of " +
                  connected.computer->remote_name().value_or(*request.computer) + L".\n");
        ConsoleContext context{request, *connected.computer, out, err};
        return run_command(context);
    }
    LocalComputer computer(std::move(hooks));
    ConsoleContext context{request, computer, out, err};
    return run_command(context);
}

// With --format json a failure is one JSON object on standard output too,
// so that a script that reads the output always gets an object to branch on.
void tell_failure_as_json(const std::optional<ConsoleRequest>& request, const AppError& error,
                          ConsoleStream& out) {
    if (!request || request->action != ConsoleRequest::Action::run ||
        request->format != OutputFormat::json)
        return;
    const auto* system = dynamic_cast<const SystemError*>(&error);
    out.write_utf8(
        failure_json(error.message(), system ? std::optional(system->code()) : std::nullopt,
                     static_cast<int>(ExitCode::failed), request->computer.value_or(L".")));
}

ExitCode run(const std::vector<std::wstring>& arguments, ConsoleStream& out, ConsoleStream& err) {
    std::optional<ConsoleRequest> parsed;
    try {
        parsed = parse_console_arguments(arguments);
        const ConsoleRequest& request = *parsed;
        const ExitCode code = run_request(request, out, err);
        if (out.failure() && output_is_the_result(request)) {
            err.write(L"dorvanel: the output could not be written: " +
                      describe_system_error(*out.failure()) + L"\n");
            return ExitCode::failed;
        }
        return code;
    } catch (const UsageError& error) {
        err.write(L"dorvanel: " + error.message() + L"\n" + error.hint() + L"\n");
        return ExitCode::usage;
    } catch (const AppError& error) {
        err.write(L"dorvanel: " + error.message() + L"\n");
        tell_failure_as_json(parsed, error, out);
        return ExitCode::failed;
    } catch (const std::exception& error) {
        err.write(L"dorvanel: " + exception_text(error) + L"\n");
        return ExitCode::failed;
    }
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    // Before anything loads a DLL: later loads come from System32 only, never
    // from the program's folder or the working folder (this program runs elevated).
    if (!SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32))
        return static_cast<int>(ExitCode::failed);
    ConsoleStream out(STD_OUTPUT_HANDLE);
    ConsoleStream err(STD_ERROR_HANDLE);
    std::vector<std::wstring> arguments(argv + 1, argv + argc);
    return static_cast<int>(run(arguments, out, err));
}
