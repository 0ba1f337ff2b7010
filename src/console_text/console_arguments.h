// The console program's command line: commands, operands and options, read
// into one request, and the usage texts. Pure: no console, no registry.
#pragma once

#include "core/service_filter.h"
#include "core/start_type_choice.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the program's exit code tells a script.
enum class ExitCode : int {
    done = 0,        // done, or no difference
    differences = 1, // compare found differences
    usage = 2,       // unknown command, option or value
    refused = 3,     // not administrator, a warning without --force, no confirmation
    failed = 4,      // backup, write, read-back or import failed; nothing written from there on
    partial = 5,     // some services set, some failed
};

enum class ConsoleCommand {
    list,
    get,
    get_service,
    set_start,
    set_dword,
    save,
    compare,
    apply,
    history,
    undo,
    start,
    stop,
    restart
};
enum class OutputFormat { text, csv, json, reg, inf };

// list --start-type delayed or trigger: what a service needs beyond its Start
// value (delayed: Automatic with DelayedAutostart; trigger: start triggers).
enum class StartExtra { delayed, trigger };

struct ConsoleRequest {
    enum class Action { run, help, version };
    Action action = Action::run;
    std::optional<ConsoleCommand> command; // with help: none for the general usage
    std::vector<std::wstring> operands;
    OutputFormat format = OutputFormat::text; // the command's default when not given
    bool what_if = false;
    bool yes = false;
    // set-start, set-dword, apply: go on past the warnings (--ignore-warnings,
    // or --force as before). stop and restart: stop the services that depend
    // on it first (--force, as Stop-Service -Force).
    bool force = false;
    bool no_backup = false;
    bool templates = false; // --templates: yes to the offer of a per-user instance's template
    std::optional<std::wstring> backup_dir;
    std::optional<std::wstring> computer;  // --computer, as shown: "SERVER01"
    std::optional<StartTypeChoice> to;     // set-start only, always present there
    std::optional<std::uint32_t> dword;    // set-dword's VALUE, always present there
    ServiceFilter filter;                  // list's --start-type and --status
    std::optional<StartExtra> start_extra; // list's --start-type delayed or trigger
    bool json_headings = false;            // list --format csv --headings json
};

// Wrong usage: a one-line message and a one-line hint for standard error.
class UsageError : public std::exception {
  public:
    UsageError(std::wstring message, std::wstring hint)
        : message_(std::move(message)), hint_(std::move(hint)) {}
    const std::wstring& message() const noexcept { return message_; }
    const std::wstring& hint() const noexcept { return hint_; }
    const char* what() const noexcept override { return "wrong usage"; }

  private:
    std::wstring message_;
    std::wstring hint_;
};

// arguments: without the program's own name. Throws UsageError.
ConsoleRequest parse_console_arguments(const std::vector<std::wstring>& arguments);

// "disabled", "manual", "automatic", "delayed", "system", "boot" (any letter
// case) or a decimal number up to 4294967295; nothing otherwise.
std::optional<StartTypeChoice> parse_start_choice(std::wstring_view text);

// set-dword's VALUE: decimal digits (0 to 4294967295) or "0x" and hexadecimal
// digits (up to 0xFFFFFFFF), nothing else: no sign, blank, word or unit. A
// script passes a number on purpose, so a text the window would search for a
// number in is refused instead.
std::optional<std::uint32_t> parse_console_dword(std::wstring_view text);

// --start-type's value: automatic (delayed too), manual, disabled, boot-system
// (any letter case); nothing otherwise.
std::optional<StartGroup> parse_start_group(std::wstring_view text);

// A service of list's rows as --start-type delayed or trigger sees it.
struct ListedStartFacts {
    bool delayed = false;  // Start 2 with a delayed start in effect
    bool triggers = false; // has start triggers
};
bool passes_start_extra(const std::optional<StartExtra>& extra, const ListedStartFacts& facts);
// --status's value: running or stopped (any letter case); nothing otherwise.
std::optional<RunState> parse_run_state(std::wstring_view text);

std::wstring_view command_name(ConsoleCommand command);
// The usage of every command, the options and every exit code.
std::wstring general_help();
// One command's usage, its options, the exit codes it can give and an example.
std::wstring command_help(ConsoleCommand command);
// "dorvanel {version}" from the one project version.
std::wstring version_text(std::wstring_view version);
