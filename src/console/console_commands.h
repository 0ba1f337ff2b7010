// The console program's commands. Each reads its request, prints through the
// streams and returns the exit code; failures throw AppError (or UsageError)
// with a readable message, which the entry prints on standard error.
#pragma once

#include "core/computer.h"

#include "console_text/console_arguments.h"
#include "console/console_stream.h"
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

// The folder of backups and start-type files: --backup-dir, or the
// RegistryBackups folder on the desktop.
std::wstring chosen_backup_folder(const ConsoleRequest& request);
