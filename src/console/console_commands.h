// The console program's commands. Each reads its request, prints through the
// streams and returns the exit code; failures throw AppError (or UsageError)
// with a readable message, which the entry prints on standard error.
#pragma once

#include "core/computer.h"
#include "registry_data/errors.h"

#include "console_text/console_arguments.h"
#include "console/console_stream.h"
#include "core/service_name_patterns.h"
#include "core/start_type_file.h"

#include <string>
#include <vector>

struct ConsoleContext {
    const ConsoleRequest& request;
    Computer& computer;
    ConsoleStream& out;
    ConsoleStream& err;
};

ExitCode run_list(ConsoleContext& context);
ExitCode run_get(ConsoleContext& context);
ExitCode run_get_service(ConsoleContext& context);
ExitCode run_history(ConsoleContext& context);
ExitCode run_save(ConsoleContext& context);
ExitCode run_compare(ConsoleContext& context);
ExitCode run_set_start(ConsoleContext& context);
ExitCode run_set_dword(ConsoleContext& context);
ExitCode run_apply(ConsoleContext& context);
// Puts back the journal's last command (or the one named) as the window's Undo does.
ExitCode run_undo(ConsoleContext& context);
// Says on standard error what each command that did not finish wrote, once.
void tell_unfinished_commands(ConsoleContext& context);
ExitCode run_start(ConsoleContext& context);
ExitCode run_stop(ConsoleContext& context);
ExitCode run_restart(ConsoleContext& context);

// The keys and display names of listed services, for resolve_service_names.
std::vector<NamedService> named_services(const std::vector<ServiceMatch>& matches);
// The service keys the typed names, display names and patterns stand for.
// Names that are all keys' names cost no listing; anything else lists every
// service once. Throws AppError when the services cannot be read.
NameResolution typed_services(Computer& computer, const std::vector<std::wstring>& typed);

// A service name or pattern that found no service: the manager's own error
// number for it, ERROR_SERVICE_DOES_NOT_EXIST (Microsoft Learn, "System Error
// Codes (1000-1299)"), so that a script branches on 1060 as it would on sc's.
inline constexpr unsigned long NO_SUCH_SERVICE = 1060;
[[noreturn]] inline void throw_no_such_service(std::wstring message) {
    throw SystemError(NO_SUCH_SERVICE, std::move(message));
}
// The error again with a sentence before its message, its number kept.
[[noreturn]] inline void throw_with_context(const AppError& error, const std::wstring& before) {
    if (const auto* system = dynamic_cast<const SystemError*>(&error))
        throw SystemError(system->code(), before + error.message());
    throw AppError(before + error.message());
}

// MachineName in JSON: the name given to --computer, or "." for this one.
inline std::wstring machine_name(const ConsoleRequest& request) {
    return request.computer.value_or(L".");
}

// The folder of backups and start-type files: --backup-dir, or the
// RegistryBackups folder on the desktop.
std::wstring chosen_backup_folder(const ConsoleRequest& request);
